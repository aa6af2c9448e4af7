# Qintara: the two commands a newcomer needs are `make run` and `make test`.
# Both install what is missing (Debian packages), build and then run.

ARGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: deps deps-windows deps-fuzz deps-thread-safety build run test test-sanitize test-tsan test-thread-safety fuzz windows dist test-windows bench clean

# configure FOLDER,LOG,CMAKE ARGUMENTS: every build folder is configured for
# Ninja (scripts/install-deps.sh installs it). A folder configured before
# with another generator loses its CMake cache first; its other files (the
# class data of `make run` in build/data) stay.
define configure
	@if [ -f $(1)/CMakeCache.txt ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' $(1)/CMakeCache.txt; then \
	  rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles; fi
	@cmake -G Ninja -S . -B $(1) $(3) > $(2) || (cat $(2); exit 1)
endef

# The sanitizer builds compile with -O1 and line tables only (-g1): every
# frame of a report still names its file and line, and the build takes half
# the time of RelWithDebInfo's -O2 -g. They build no benchmark programs.
SANITIZER_BUILD = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DQINTARA_BENCH=OFF
ASAN_UBSAN = address,undefined

deps:
	@bash scripts/install-deps.sh

deps-windows:
	@bash scripts/install-deps.sh windows

deps-fuzz:
	@bash scripts/install-deps.sh fuzz

deps-thread-safety:
	@bash scripts/install-deps.sh thread-safety

build: deps
	$(call configure,build,build-configure.log,-DCMAKE_BUILD_TYPE=Release -DQINTARA_TESTS=ON $(CMAKE_FLAGS))
	@cmake --build build -j $(JOBS) --target qintara

run: build
	./build/qintara $(ARGS)

test: deps
	$(call configure,build,build-configure.log,-DCMAKE_BUILD_TYPE=Release -DQINTARA_TESTS=ON $(CMAKE_FLAGS))
	@cmake --build build -j $(JOBS)
	@cd build && ctest --output-on-failure -j $(JOBS) --timeout 600 \
	  && echo "make test: ALL TESTS PASSED" || (echo "make test: TESTS FAILED"; exit 1)

# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	$(call configure,build-sanitize,build-sanitize.log,$(SANITIZER_BUILD) -DQINTARA_TESTS=ON -DQINTARA_SANITIZE=$(ASAN_UBSAN))
	@cmake --build build-sanitize -j $(JOBS)
	@cd build-sanitize && ctest --output-on-failure -j $(JOBS) --timeout 900 \
	  && echo "make test-sanitize: ALL TESTS PASSED" || (echo "make test-sanitize: TESTS FAILED"; exit 1)

# The tests that run the server's threads (the shared lists, the API, event-stream,
# broadcaster, worker pool and robustness tests), with the program and the server binary built with
# ThreadSanitizer. A race makes the server stop at once, so its test fails;
# the report is kept in build-tsan/tsan-report.<pid>.
TSAN_TESTS ?= test_base test_game test_server test_api test_api_events test_api_student test_api_teacher test_sse test_http test_robustness
test-tsan: deps
	$(call configure,build-tsan,build-tsan.log,$(SANITIZER_BUILD) -DQINTARA_TESTS=ON -DQINTARA_SANITIZE=thread)
	@cmake --build build-tsan -j $(JOBS) --target qintara $(TSAN_TESTS)
	@rm -f build-tsan/tsan-report.*
	@cd build-tsan && suites=$$(for t in $(TSAN_TESTS); do [ -x tests/$$t ] && ./tests/$$t --gtest_list_tests; done | grep -v -e '^ ' -e '^Running main' | cut -d. -f1 | paste -sd'|') \
	  && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 log_path=$(CURDIR)/build-tsan/tsan-report" \
	     ctest -R "^($$suites)\." --no-tests=error --output-on-failure -j $(JOBS) --timeout 900 \
	  && ! ls tsan-report.* 2>/dev/null \
	  && echo "make test-tsan: ALL TESTS PASSED" || (cat tsan-report.* 2>/dev/null; echo "make test-tsan: TESTS FAILED"; exit 1)

# One clang build serves the thread-safety analysis and the fuzz harnesses:
# the program and the harnesses of fuzz/, compiled once, instrumented for
# libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer, and checked
# by clang's thread-safety analysis. A member guarded by a lock touched
# without it, a function that requires a lock called without it, or two locks
# taken against their stated order stops the build.
define clang_build
	$(call configure,build-fuzz,build-fuzz.log,$(SANITIZER_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DQINTARA_TESTS=OFF -DQINTARA_FUZZ=ON -DCMAKE_CXX_FLAGS="-Wthread-safety -Wthread-safety-beta -Werror" $(CMAKE_FLAGS))
endef

test-thread-safety: deps-thread-safety
	$(clang_build)
	@cmake --build build-fuzz -j $(JOBS) \
	  && echo "make test-thread-safety: NO FINDINGS" || (echo "make test-thread-safety: FINDINGS"; exit 1)
	@bash tests/thread_safety/check.sh \
	  && echo "make test-thread-safety: EVERY VIOLATION REFUSED" || (echo "make test-thread-safety: A VIOLATION COMPILED"; exit 1)

# The libFuzzer harnesses, each run for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz: deps-fuzz
	$(clang_build)
	@cmake --build build-fuzz -j $(JOBS)
	@bash fuzz/run.sh build-fuzz/fuzz $(FUZZ_SECONDS) && echo "make fuzz: NO FINDINGS" || (echo "make fuzz: FINDINGS"; exit 1)

# The Windows programs, cross-compiled with MinGW-w64: build-windows/x64/qintara.exe
# (64-bit) and build-windows/x86/qintara.exe (32-bit). $(1): folder, $(2): toolchain.
# libxlsxwriter is cross-compiled from its Debian source package first, once
# (build-windows/xlsxwriter-$(1)).
define windows_build
	@JOBS=$(JOBS) bash scripts/build-xlsxwriter.sh $(2) $(CURDIR)/build-windows/xlsxwriter-$(1)
	$(call configure,build-windows/$(1),build-windows-$(1).log,-DCMAKE_BUILD_TYPE=Release -DQINTARA_TESTS=OFF \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-$(2).cmake \
	  -DQINTARA_HEADER_LIBS=$(CURDIR)/build-windows/header-libs \
	  -DQINTARA_XLSXWRITER_ROOT=$(CURDIR)/build-windows/xlsxwriter-$(1) $(CMAKE_FLAGS))
	@cmake --build build-windows/$(1) -j $(JOBS) --target qintara
endef

windows: deps-windows
	@mkdir -p build-windows/header-libs
	@ln -sfn /usr/include/boost build-windows/header-libs/boost
	@ln -sfn /usr/include/nlohmann build-windows/header-libs/nlohmann
	$(call windows_build,x64,x86_64)
	$(call windows_build,x86,i686)
	@echo "built build-windows/x64/qintara.exe and build-windows/x86/qintara.exe"

# The release package: dist/qintara-<version>-windows.zip with both programs
# stripped and the teacher's instructions.
dist: windows
	@python3 scripts/make_dist.py build-windows/x64/qintara.exe build-windows/x86/qintara.exe dist

test-windows: dist
	@bash tests/windows/run.sh build-windows/x64/qintara.exe build-windows/x86/qintara.exe dist

bench: build
	@bash bench/run.sh
	@bash bench/hostile.sh

clean:
	rm -rf build build-sanitize build-tsan build-fuzz build-windows build-*.log dist
