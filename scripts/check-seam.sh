#!/usr/bin/env bash
# Fails when a suite folder reaches past the seam: a header that a Windows build would not have, or a
# call that only the Linux stand-in offers. Usage: scripts/check-seam.sh [ROOT] (default: the checkout).
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
suite=(shell electrodes fixtures toolpaths utilities ribbon)

# Headers a Windows build of the suite has: Windows, MFC, BCG, ATL, GDI+, OpenGL, the C library's
# standard headers, and the libraries the suite builds on there as well.
windows_headers=" windows.h afxwin.h afxcmn.h afxdialogex.h afxdllx.h afxext.h afxdlgs.h afxtempl.h commctrl.h shlobj.h
  shlwapi.h shellapi.h uxtheme.h bcgcbpro.h atlconv.h atlimage.h atlbase.h atlstr.h gdiplus.h gl/GL.h gl/GLU.h GL/gl.h GL/glu.h
  tchar.h assert.h ctype.h float.h limits.h math.h stddef.h stdint.h stdio.h stdlib.h string.h time.h wchar.h
  pugixml.hpp "
windows_headers=" $(echo $windows_headers) "
# The host's api headers are what the host installs for add-ins.
host_headers=" $(cd host/api 2>/dev/null && ls -- *.h 2>/dev/null | tr '\n' ' ') "
# Names only the stand-in has: its Kelvo... calls and types, and CString's conversions of this build.
standin_names=$( (grep -rohE '\bKelvo[A-Z][A-Za-z0-9_]*' platform/include host/api 2>/dev/null || true) | sort -u |
    paste -sd '|')

failures=0
fail() {
    echo "$1" >&2
    failures=$((failures + 1))
}

mapfile -t files < <(find "${suite[@]}" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) 2>/dev/null | sort)
for file in "${files[@]}"; do
    dir=$(dirname "$file")
    while IFS= read -r hit; do
        line=${hit%%:*}
        include=$(sed -E 's/^[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*//' <<<"$hit")
        name=${include:1:${#include}-2}
        case "$include" in
        \<*)
            # Standard C++ headers have no extension and no folder.
            [[ "$name" != */* && "$name" != *.* ]] && continue
            [[ "$windows_headers" == *" $name "* ]] && continue
            fail "$file:$line: <$name> is not a header of a Windows build" ;;
        \"*)
            [[ "$host_headers" == *" $name "* ]] && continue
            [[ "$windows_headers" == *" $name "* ]] && continue
            # The suite's own headers: beside the file, or in a suite folder of the suite's include paths.
            [[ -f "$dir/$name" ]] && continue
            found=0
            for area in "${suite[@]}"; do
                for base in "$area" "$area"/*; do
                    [[ -d "$base" && -f "$base/$name" ]] && found=1
                done
            done
            ((found)) && continue
            fail "$file:$line: \"$name\" is neither the suite's own nor a host api header" ;;
        esac
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)

    if [[ -n "$standin_names" ]]; then
        while IFS= read -r standin; do
            fail "$file: names $standin, which only the stand-in has"
        done < <(grep -owE "$standin_names" "$file" | sort -u || true)
    fi
    if grep -qE '\.(ToUtf8|ToWide|Str)\(\)' "$file"; then
        fail "$file: calls a conversion that only this build's CString has"
    fi
    if grep -qE '\bu"' "$file"; then
        fail "$file: writes u\"...\" where the Windows code writes _T(\"...\")"
    fi
done

if ((failures)); then
    echo "check-seam: $failures problem(s) in the suite folders" >&2
    exit 1
fi
echo "check-seam: ${#files[@]} suite files read the way a Windows build has them"
