# The two set-up commands of the README, wrapping CMake.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build run test check-asan check-tsan bench fuzz package format clean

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

# The full suite, with the package's lintian check.
test: CMAKE_FLAGS += -DORVANTA_PACKAGE_TESTS=ON
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer in its own
# build folder; any report fails the test that caused it. Leaks inside Qt WebEngine that are
# known and not ours are listed in tests/sanitizers/lsan.supp. new_delete_type_mismatch is off:
# Qt WebEngine 6.4 deletes an object of its page teardown (WebContentsAdapter) through a base of
# another size, and AddressSanitizer can suppress that check only as a whole. Not part of CI.
ASAN_BUILD ?= build-asan
SANITIZERS = -fsanitize=address,undefined
SANITIZE_FLAGS = $(SANITIZERS) -fno-omit-frame-pointer -fno-sanitize-recover=undefined
check-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		"-DCMAKE_C_FLAGS=$(SANITIZE_FLAGS)" "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS)" \
		"-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZERS)" "-DCMAKE_SHARED_LINKER_FLAGS=$(SANITIZERS)"
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && \
		ASAN_OPTIONS=detect_leaks=1:new_delete_type_mismatch=0 \
		LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
		UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS)

# The suites that run sends (the send run and window, the number check, the quick send, the HTTP
# layer, the gateway and storage faults, the killed run) built with ThreadSanitizer in their own
# build folder; any data race fails the test that caused it. Qt is not built with it: the
# hand-overs inside Qt that it cannot see are listed, each with its reason, in
# tests/sanitizers/tsan.supp; nothing of ours goes there. The killed-run test starts the send
# run in a child process (QProcess forks and executes at once): die_after_fork is off. Not part of CI.
TSAN_BUILD ?= build-tsan
TSAN_FLAGS = -fsanitize=thread -fno-omit-frame-pointer
TSAN_SUITES = tst_http tst_send_run tst_send_window tst_number_check tst_quick_send tst_gateway_faults \
	tst_killed_run tst_storage_faults
check-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		"-DCMAKE_C_FLAGS=$(TSAN_FLAGS)" "-DCMAKE_CXX_FLAGS=$(TSAN_FLAGS)" \
		"-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread"
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_SUITES) send_run_driver orvanta-gateway VellamoSMS orvanta_resources
	cd $(TSAN_BUILD) && \
		TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$(CURDIR)/tests/sanitizers/tsan.supp \
		ctest --output-on-failure -j $(JOBS) -R '^($(shell echo $(TSAN_SUITES) | tr ' ' '|'))$$'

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
	rm -rf $(BUILD) build-release build-fuzz $(ASAN_BUILD) $(TSAN_BUILD)
