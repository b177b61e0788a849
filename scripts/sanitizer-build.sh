#!/usr/bin/env bash
# Shared by the sanitizer and fuzzing scripts (sourced, not run): configures a
# clang build of the project with the given sanitizers.
#
# configureSanitizedBuild <build dir> <-fsanitize list> [extra cmake arguments]

configureSanitizedBuild() {
    local buildDir="$1" sanitizers="$2"
    shift 2
    # The framework's bundled C libraries (serd, sord, lilv) call functions
    # through pointers of other types by design: no "function" check there.
    local flags="-fsanitize=$sanitizers -fno-sanitize=function -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g1"
    local linkFlags="-fsanitize=${sanitizers//,fuzzer-no-link/}"

    # The plug-in bundles are shared modules linked with --no-undefined: with
    # the address sanitizer every binary uses its runtime as a shared library,
    # found next to clang's other runtimes.
    if [[ "$sanitizers" == *address* ]]; then
        linkFlags+=" -shared-libsan -Wl,-rpath,$(dirname "$(addressSanitizerRuntime)")"
    fi

    CC=clang CXX=clang++ cmake -S . -B "$buildDir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$linkFlags" \
        -DCMAKE_SHARED_LINKER_FLAGS="$linkFlags" \
        -DCMAKE_MODULE_LINKER_FLAGS="$linkFlags" \
        -DZENTHAR_BUILD_BENCHMARKS=OFF "$@"
}

# The address sanitizer's runtime as a shared library, for programs that are
# not built with it but load our plug-ins (the LV2 tools, jalv).
addressSanitizerRuntime() {
    clang -print-file-name=libclang_rt.asan-x86_64.so
}
