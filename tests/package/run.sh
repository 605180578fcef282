#!/usr/bin/env bash
# run.sh <build dir> <consumer source> <work dir> <cmake> <cc>
set -euo pipefail
build=$1 consumer=$2 work=$3 cmake=$4 cc=$5
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

libdir=$(dirname "$(find "$prefix" -name 'libvuvoriz.so.1.1.0' | head -n1)")
[[ -n $libdir ]] || { echo "libvuvoriz.so.1.1.0 not installed"; exit 1; }
for f in libvuvoriz.so libvuvoriz.so.1 libvuvoriz.a pkgconfig/vuvoriz.pc \
         cmake/vuvoriz/vuvorizConfig.cmake; do
    [[ -e $libdir/$f ]] || { echo "missing $libdir/$f"; exit 1; }
done
[[ -f $prefix/include/wexlan.h ]] || { echo "missing include/wexlan.h"; exit 1; }

# The shared library names itself libvuvoriz.so.1 and exports only wxl_ and wxlr_ names.
soname=$(readelf -d "$libdir/libvuvoriz.so" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[[ $soname == libvuvoriz.so.1 ]] || { echo "SONAME is '$soname'"; exit 1; }
stray=$(nm -D --defined-only "$libdir/libvuvoriz.so" | awk '{print $3}' | grep -Ev '^wxlr?_' || true)
[[ -z $stray ]] || { echo "exported names outside wxl_/wxlr_:"; echo "$stray"; exit 1; }

# find_package(vuvoriz): shared and static targets.
"$cmake" -S "$consumer" -B "$work/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
"$cmake" --build "$work/cmake-build" >/dev/null
"$work/cmake-build/consumer_shared"
"$work/cmake-build/consumer_static"

# pkg-config
export PKG_CONFIG_PATH=$libdir/pkgconfig
[[ $(pkg-config --modversion vuvoriz) == 1.1.0 ]] || { echo "pkg-config version"; exit 1; }
# shellcheck disable=SC2046
"$cc" -std=c99 -Wall -Wextra -Werror -pedantic "$consumer/main.c" -o "$work/consumer_pc" \
    $(pkg-config --cflags --libs vuvoriz) -Wl,-rpath,"$libdir"
"$work/consumer_pc"
echo "package: find_package and pkg-config consumers ran"
