# shellcheck shell=bash
# The JUCE release the build's fetch route pins, read from its one
# definition in CMakeLists.txt, and the fetch of exactly that commit.
# Sourced by the scripts that need it (the design-JUCE lane, the Windows
# lane, the macOS and Windows CI scripts); runs under macOS's bash 3.2 too.
# Run from the source folder.
#
#   jucePinVersion      the release, e.g. 9.0.1
#   jucePinRepository   the Git repository it is fetched from
#   jucePinCommit       the full ID of the release tag's commit
#   fetchPinnedJuce DIR fetches that commit into DIR (a new folder), with
#                       retries, and checks that DIR holds exactly it
#   fetchCommit DIR REPOSITORY COMMIT
#                       the same fetch for any repository and full commit ID
#                       (the Windows job's expat and pluginval, the Windows
#                       lane's JUCE 7 and expat)

jucePinVersion="$(sed -n 's/^set(ZENTHAR_FETCHED_JUCE_VERSION \([0-9.]*\))$/\1/p' CMakeLists.txt)"
jucePinRepository="$(sed -n 's/^set(ZENTHAR_FETCHED_JUCE_REPOSITORY "\([^"]*\)")$/\1/p' CMakeLists.txt)"
jucePinCommit="$(sed -n 's/^set(ZENTHAR_FETCHED_JUCE_COMMIT \([0-9a-f]*\))$/\1/p' CMakeLists.txt)"

fetchPinnedJuce() {
    if [ -z "$jucePinVersion" ] || [ -z "$jucePinRepository" ] || [ "${#jucePinCommit}" -ne 40 ]; then
        echo "juce-pin: no ZENTHAR_FETCHED_JUCE_VERSION, _REPOSITORY or full _COMMIT in CMakeLists.txt" >&2
        return 1
    fi
    fetchCommit "$1" "$jucePinRepository" "$jucePinCommit" || return 1
    echo "juce-pin: JUCE $jucePinVersion ($jucePinCommit) in $1"
}

fetchCommit() {
    local dir="$1" repository="$2" commit="$3" attempt
    if [ "${#commit}" -ne 40 ]; then
        echo "juce-pin: '$commit' is not a full commit ID" >&2
        return 1
    fi
    rm -rf "$dir"
    git init -q "$dir" || return 1
    for attempt in 1 2 3 4 5; do
        if git -C "$dir" fetch -q --depth 1 "$repository" "$commit"; then
            break
        fi
        if [ "$attempt" -eq 5 ]; then
            echo "juce-pin: could not fetch $commit from $repository" >&2
            return 1
        fi
        sleep $((attempt * 5))
    done
    git -C "$dir" -c advice.detachedHead=false checkout -q FETCH_HEAD || return 1
    if [ "$(git -C "$dir" rev-parse HEAD)" != "$commit" ]; then
        echo "juce-pin: $dir holds $(git -C "$dir" rev-parse HEAD), not the pinned $commit" >&2
        return 1
    fi
}
