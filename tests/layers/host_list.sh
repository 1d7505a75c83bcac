#!/bin/bash
# The null host defines every function kit/host/host.h lists, and nothing more: the template of a
# port is exactly its contract. The list ends where the interactive host's section begins (a host
# that links the player). usage: host_list.sh HOST_H OBJECT...
set -eu
host_h=$1
shift
# The names declared in host.h: a line that starts a declaration, "type name(".
listed=$(sed -n '/^\/\/ ==== An interactive host/q; s/^[A-Za-z][A-Za-z0-9_ *&:]*[ *&]\([a-z_][a-z0-9_]*\)(.*/\1/p' "$host_h" | sort -u)
# The functions the objects define for others to call.
defined=$(nm -C --defined-only -g "$@" | awk '$2 == "T" { sub(/\(.*/, "", $3); print $3 }' | sort -u)
if [ -z "$listed" ] || [ -z "$defined" ]; then
    echo "host_list.sh: nothing found (listed: ${listed:-none}; defined: ${defined:-none})" >&2
    exit 1
fi
if [ "$listed" != "$defined" ]; then
    echo "The null host and kit/host/host.h differ (< listed only, > defined only):" >&2
    diff <(echo "$listed") <(echo "$defined") >&2 || true
    exit 1
fi
echo "the null host defines the $(echo "$listed" | wc -l) functions of host.h"
