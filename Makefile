# Front door.
#   make test   install what is missing, build every preset, run every test
#   make run    build and start the desktop tool (under Wine on Linux)
#   make web    the web page, one self-contained file (build/web/index.html)
#   make release  the zip of the 32-bit programs and the README (build/win32/release)
#   make package  the Debian package of velmoran-endecode (build/package)
# Both write SHA256SUMS beside what they make; the same commit gives the same bytes
# (scripts/check-reproducible builds twice and compares).
.PHONY: all test run release package deps native win64 win32 bench web clean

all: native win64 win32

# The 32-bit Wine that runs the release programs' tests is installed by scripts/test-win32,
# so make run does not wait for it.
deps:
	scripts/install-deps

native: deps
	cmake --preset native
	cmake --build --preset native

win64: deps
	cmake --preset win64
	cmake --build --preset win64

win32: deps
	cmake --preset win32
	cmake --build --preset win32

bench: deps
	cmake --preset bench
	cmake --build --preset bench

web: deps
	web/build build/web

test: native win64 win32 bench package web release
	ctest --preset native
	tests/crash/run-crash build/native
	tests/fuzz/run-fuzz
	ctest --preset win64; status=$$?; cmake/wine-run $(CURDIR)/build/win64/wineprefix --stop; exit $$status
	scripts/check-win32 build/win32
	tests/package/check-package build/package
	tests/release/test-check-release-files
	tests/release/check-release-files build
	tests/web/test-page build/web/index.html build/web-test build/web-test/screenshot.png
	scripts/test-win32

# Only the program it starts: the tests are not needed to run the tool. Once configured,
# the build itself re-runs CMake when a CMakeLists.txt changes.
run: deps
	[ -f build/win64/build.ninja ] || cmake --preset win64
	cmake --build --preset win64 --target Velmoran
	scripts/run-app build/win64/app/Velmoran.exe build/win64/Velmoran-screenshot.png

release: win32
	cd build/win32 && cpack

package: deps
	cmake --preset package
	cmake --build --preset package --target package

clean:
	rm -rf build
