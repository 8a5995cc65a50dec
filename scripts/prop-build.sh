# Sourced by the property-test scripts: brings the optimised build without sanitizers in
# build/prop up to date for one test program. Usage: prop_build <target>; sets $build.
build=build/prop
prop_build() {
  . scripts/ccache-env.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" -DPANDRIVEL_TESTS=ON -DPANDRIVEL_BENCH=OFF \
    -DPANDRIVEL_SANITIZE=OFF >/dev/null
  cmake --build "$build" -j3 --target "$1" >/dev/null
}
