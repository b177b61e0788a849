# Run after the framework has written the LV2 bundle's Turtle files:
# the maintainer's e-mail address becomes a mailto: IRI, as RDF needs it
# (the framework writes the bare address, which hosts read as a relative
# file path). The other formats keep showing the bare address.
#
# cmake -DBUNDLE=<bundle folder> -DEMAIL=<address> -P lv2-mailto.cmake
file(GLOB turtleFiles "${BUNDLE}/*.ttl")
foreach(turtle IN LISTS turtleFiles)
    file(READ "${turtle}" text)
    string(REPLACE "foaf:mbox <${EMAIL}>" "foaf:mbox <mailto:${EMAIL}>" fixed "${text}")
    if(NOT fixed STREQUAL text)
        file(WRITE "${turtle}" "${fixed}")
    endif()
endforeach()
