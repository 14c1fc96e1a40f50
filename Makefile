# The two set-up commands of the README, wrapping CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build run test bench fuzz package format clean

all: build

deps:
	./scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only what the first window needs: the program with its resources, the sandbox gateway and its
# settings tool, and the control library with its registration tool (not the tests).
RUN_TARGETS = orvanta orvanta-gateway orvanta-settings VellamoSMS orvanta-regsvr

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)
	./scripts/run-sandbox $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
	cmake --build build-release -j $(JOBS)
	./scripts/run-bench build-release

# Fuzz targets built with clang, AddressSanitizer and libFuzzer; each runs FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz: deps
	./scripts/install-fuzz-deps
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_FUZZ=ON \
		-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	./scripts/run-fuzz build-fuzz $(FUZZ_SECONDS)

# The Debian package orvanta_<version>_amd64.deb in $(BUILD), installed under /usr.
package: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && cpack -G DEB
	@if command -v lintian > /dev/null; then lintian --fail-on error --allow-root $(BUILD)/orvanta_*.deb; \
	else echo "lintian is not installed: the package was not checked"; fi

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-release build-fuzz
