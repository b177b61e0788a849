# The framework's LV2 and VST3 wrappers decode what a host saved before the
# plug-in sees it, and trust it: the LV2 wrapper hands the session's state
# text to MemoryBlock::fromBase64Encoding, which allocates the size the text
# names ("-5.A" throws std::bad_alloc, "2000000000.A" takes 2 GB); the VST3
# wrapper subtracts the private-data size at the end of a state as it stands
# (a larger one points its reads outside the state and hands the plug-in a
# wrong size) and decodes the private data with ValueTree::readFromData
# (nested children recurse until the stack runs out, counts are allocated as
# they stand). The build compiles its own copy of each of those two wrapper
# sources instead, made here from the framework's own file with the one
# faulty part replaced by a call to source/common/HostState.h. Configure fails
# when the framework's text is not found exactly once, so that a framework
# that changes it cannot drop the mend unnoticed.

set(ZENTHAR_MENDED_WRAPPERS_DIR "${PROJECT_BINARY_DIR}/mended-wrappers")

# The LV2 wrapper's restore: the state text, decoded as it stands.
set(ZENTHAR_LV2_FAULTY_TEXT [==[
        block.fromBase64Encoding (text);
]==])
set(ZENTHAR_LV2_MENDED_TEXT [==[
        const auto decoded = ::HostState::fromBase64 (text.toRawUTF8(), text.getNumBytesAsUTF8(), ::HostState::maxBytes);
        block.replaceAll (decoded.data(), decoded.size());
]==])

# The VST3 wrapper's setStateInformation after its scope guard: the trailer's
# size taken as it stands, the private data decoded.
set(ZENTHAR_VST3_FAULTY_TEXT [==[
        auto size = (uint64) sizeAsInt;

        // Check if this data was written with a newer JUCE version
        // and if it has the JUCE private data magic code at the end
        auto jucePrivDataIdentifierSize = std::strlen (kJucePrivateDataIdentifier);

        if ((size_t) size >= jucePrivDataIdentifierSize + sizeof (int64))
        {
            auto buffer = static_cast<const char*> (data);

            String magic (CharPointer_UTF8 (buffer + size - jucePrivDataIdentifierSize),
                          CharPointer_UTF8 (buffer + size));

            if (magic == kJucePrivateDataIdentifier)
            {
                // found a JUCE private data section
                uint64 privateDataSize;

                std::memcpy (&privateDataSize,
                             buffer + ((size_t) size - jucePrivDataIdentifierSize - sizeof (uint64)),
                             sizeof (uint64));

                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
            }
        }

        if (size > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (size));
]==])
set(ZENTHAR_VST3_MENDED_TEXT [==[
        const auto split = ::HostState::splitVst3State (data, sizeAsInt);

        if (split.bypassed.has_value() && pluginInstance->getBypassParameter() == nullptr
            && comPluginInstance->getBypassParameter() != nullptr)
            setBypassed (*split.bypassed);

        if (split.pluginStateBytes > 0)
            pluginInstance->setStateInformation (data, split.pluginStateBytes);
]==])

# Replaces the framework's source of one format's wrapper target
# (juce_audio_plugin_client_<format>, whose sources juce_add_plugin compiles
# into ZentharCalculator_<format>) with a mended copy: faulty_text replaced by
# mended_text. Where the framework's file only includes another (JUCE 7.0.5:
# "LV2/juce_LV2_Client.cpp"), the included file is the one copied, and the
# copy finds that file's neighbours through an include folder. The Mac's .mm
# of the wrapper, which includes the .cpp beside it, is copied unchanged
# beside the mended .cpp.
function(zenthar_mend_wrapper format faulty_text mended_text)
    set(client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    set(wrapper_name "juce_audio_plugin_client_${format}")
    set(wrapper "${client_dir}/${wrapper_name}.cpp")
    set(copy_dir "${ZENTHAR_MENDED_WRAPPERS_DIR}/${format}")

    file(READ "${wrapper}" content)
    set(text_file "${wrapper}")
    if(content MATCHES "\n#include \"([A-Za-z0-9_]+/[A-Za-z0-9_]+\\.cpp)\"[ \t\r\n]*$")
        set(text_file "${client_dir}/${CMAKE_MATCH_1}")
        file(READ "${text_file}" content)
    endif()
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${wrapper}" "${text_file}")

    # The framework's files have CRLF line ends (as JUCE's archives hold
    # them), a checkout may have LF: the copy has LF.
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "${faulty_text}" "" without "${content}")
    string(LENGTH "${content}" content_length)
    string(LENGTH "${without}" without_length)
    string(LENGTH "${faulty_text}" faulty_length)
    math(EXPR occurrences "(${content_length} - ${without_length}) / ${faulty_length}")
    if(NOT occurrences EQUAL 1)
        message(FATAL_ERROR "The framework's ${format} wrapper (${text_file}) holds the text the build mends "
                            "${occurrences} times, not once: JUCE ${JUCE_VERSION} changed it. Read the new code "
                            "and update cmake/MendedWrappers.cmake.")
    endif()
    string(REPLACE "${faulty_text}" "${mended_text}" content "${content}")

    set(copy "${copy_dir}/${wrapper_name}.cpp")
    file(WRITE "${copy}.new"
         "// Made by cmake/MendedWrappers.cmake from ${text_file}: the framework's\n"
         "// code with what a host saved read through HostState first.\n"
         "#include \"${PROJECT_SOURCE_DIR}/source/common/HostState.h\"\n\n"
         "${content}")
    configure_file("${copy}.new" "${copy}" COPYONLY)
    file(REMOVE "${copy}.new")

    set(compiled "${copy}")
    get_target_property(sources ${wrapper_name} INTERFACE_SOURCES)
    list(FIND sources "${wrapper}" at)
    if(at EQUAL -1)
        list(FIND sources "${client_dir}/${wrapper_name}.mm" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "The framework's ${format} wrapper target does not compile ${wrapper}: "
                                "JUCE ${JUCE_VERSION} builds its wrappers otherwise. Update cmake/MendedWrappers.cmake.")
        endif()
        set(compiled "${copy_dir}/${wrapper_name}.mm")
        configure_file("${client_dir}/${wrapper_name}.mm" "${compiled}" COPYONLY)
    endif()
    list(REMOVE_AT sources ${at})
    list(INSERT sources ${at} "${compiled}")

    # Framework code, compiled as quietly as the framework's own sources.
    get_filename_component(text_dir "${text_file}" DIRECTORY)
    set_source_files_properties("${compiled}" TARGET_DIRECTORY ZentharCalculator_${format}
        PROPERTIES INCLUDE_DIRECTORIES "${text_dir}" COMPILE_OPTIONS "-w")
    set_property(TARGET ${wrapper_name} PROPERTY INTERFACE_SOURCES "${sources}")
endfunction()

zenthar_mend_wrapper(LV2 "${ZENTHAR_LV2_FAULTY_TEXT}" "${ZENTHAR_LV2_MENDED_TEXT}")
zenthar_mend_wrapper(VST3 "${ZENTHAR_VST3_FAULTY_TEXT}" "${ZENTHAR_VST3_MENDED_TEXT}")
