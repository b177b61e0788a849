#!/usr/bin/env bash
# Shared by the sanitizer and fuzzing scripts (sourced, not run): configures a
# clang build of the project with the given sanitizers.
#
# configureSanitizedBuild <build dir> <-fsanitize list> [extra cmake arguments]
# configureAddressBuild <build dir>

configureSanitizedBuild() {
    local buildDir="$1" sanitizers="$2"
    shift 2
    # The framework's bundled C libraries (serd, sord, lilv) call functions
    # through pointers of other types by design: no "function" check there.
    local flags="${ZENTHAR_SANITIZER_CXX_FLAGS:-} -fsanitize=$sanitizers -fno-sanitize=function -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g1"
    local linkFlags="-fsanitize=${sanitizers//,fuzzer-no-link/}"

    # The plug-in bundles are shared modules linked with --no-undefined: with
    # the address sanitizer every binary uses its runtime as a shared library,
    # found next to clang's other runtimes.
    if [[ "$sanitizers" == *address* ]]; then
        linkFlags+=" -shared-libsan -Wl,-rpath,$(dirname "$(addressSanitizerRuntime)")"
    fi

    CC=clang CXX=clang++ cmake -S . -B "$buildDir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_FLAGS="${flags/-stdlib=libc++/}" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$linkFlags" \
        -DCMAKE_SHARED_LINKER_FLAGS="$linkFlags" \
        -DCMAKE_MODULE_LINKER_FLAGS="$linkFlags" \
        -DZENTHAR_BUILD_BENCHMARKS=OFF -DZENTHAR_HARDENING=OFF "$@"
}

# The address sanitizer's runtime as a shared library, for programs that are
# not built with it but load our plug-ins (the LV2 tools, jalv).
addressSanitizerRuntime() {
    clang -print-file-name=libclang_rt.asan-x86_64.so
}

# The address and undefined-behaviour build, shared by the sanitizer lane and
# the fuzzers. It is also the libc++ build: the C++ library of LLVM, as Apple's
# toolchain uses, instead of GCC's, so that code the Mac's library lacks fails
# here too. GoogleTest is built from its sources with it, since Debian's is
# built against GCC's library.
configureAddressBuild() {
    ZENTHAR_SANITIZER_CXX_FLAGS="-stdlib=libc++" \
        configureSanitizedBuild "$1" address,undefined,fuzzer-no-link \
        -DZENTHAR_BUILD_TESTS=ON -DZENTHAR_BUILD_FUZZERS=ON \
        -DZENTHAR_GTEST_SOURCE_DIR=/usr/src/googletest
}
