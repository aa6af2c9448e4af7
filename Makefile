# Qintara: the two commands a newcomer needs are `make run` and `make test`.
# Both install what is missing (Debian packages), build and then run.

ARGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: deps deps-windows deps-fuzz deps-thread-safety build run test test-sanitize test-tsan test-thread-safety fuzz windows dist test-windows bench clean

deps:
	@bash scripts/install-deps.sh

deps-windows:
	@bash scripts/install-deps.sh windows

deps-fuzz:
	@bash scripts/install-deps.sh fuzz

deps-thread-safety:
	@bash scripts/install-deps.sh thread-safety

build: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQINTARA_TESTS=ON $(CMAKE_FLAGS) > build-configure.log || (cat build-configure.log; exit 1)
	@cmake --build build -j $(JOBS) --target qintara

run: build
	./build/qintara $(ARGS)

test: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQINTARA_TESTS=ON $(CMAKE_FLAGS) > build-configure.log || (cat build-configure.log; exit 1)
	@cmake --build build -j $(JOBS)
	@cd build && ctest --output-on-failure -j $(JOBS) --timeout 600 \
	  && echo "make test: ALL TESTS PASSED" || (echo "make test: TESTS FAILED"; exit 1)

# The same suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	@cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQINTARA_TESTS=ON -DQINTARA_SANITIZE=address,undefined > build-sanitize.log || (cat build-sanitize.log; exit 1)
	@cmake --build build-sanitize -j $(JOBS)
	@cd build-sanitize && ctest --output-on-failure -j $(JOBS) --timeout 900 \
	  && echo "make test-sanitize: ALL TESTS PASSED" || (echo "make test-sanitize: TESTS FAILED"; exit 1)

# The tests that run the server's threads (the shared lists, the API, event-stream,
# broadcaster, worker pool and robustness tests), with the program and the server binary built with
# ThreadSanitizer. A race makes the server stop at once, so its test fails;
# the report is kept in build-tsan/tsan-report.<pid>.
TSAN_TESTS ?= test_types test_api test_api_events test_api_student test_api_teacher test_sse test_http test_robustness
test-tsan: deps
	@cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQINTARA_TESTS=ON -DQINTARA_SANITIZE=thread > build-tsan.log || (cat build-tsan.log; exit 1)
	@cmake --build build-tsan -j $(JOBS) --target qintara $(TSAN_TESTS)
	@rm -f build-tsan/tsan-report.*
	@cd build-tsan && suites=$$(for t in $(TSAN_TESTS); do [ -x tests/$$t ] && ./tests/$$t --gtest_list_tests; done | grep -v '^ ' | cut -d. -f1 | paste -sd'|') \
	  && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 log_path=$(CURDIR)/build-tsan/tsan-report" \
	     ctest -R "^($$suites)\." --output-on-failure -j $(JOBS) --timeout 900 \
	  && ! ls tsan-report.* 2>/dev/null \
	  && echo "make test-tsan: ALL TESTS PASSED" || (cat tsan-report.* 2>/dev/null; echo "make test-tsan: TESTS FAILED"; exit 1)

# The program built with clang's thread-safety analysis: a member guarded by
# a lock touched without it, a function that requires a lock called without
# it, or two locks taken against their stated order stops the build.
test-thread-safety: deps-thread-safety
	@CC=clang CXX=clang++ cmake -S . -B build-thread-safety -DCMAKE_BUILD_TYPE=Debug -DQINTARA_TESTS=OFF \
	  -DCMAKE_CXX_FLAGS="-Wthread-safety -Wthread-safety-beta -Werror" $(CMAKE_FLAGS) > build-thread-safety.log || (cat build-thread-safety.log; exit 1)
	@cmake --build build-thread-safety -j $(JOBS) --target qintara \
	  && echo "make test-thread-safety: NO FINDINGS" || (echo "make test-thread-safety: FINDINGS"; exit 1)

# libFuzzer harnesses (fuzz/, built with clang), each run for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz: deps-fuzz
	@CC=clang CXX=clang++ cmake -S fuzz -B build-fuzz > build-fuzz.log || (cat build-fuzz.log; exit 1)
	@cmake --build build-fuzz -j $(JOBS)
	@bash fuzz/run.sh build-fuzz $(FUZZ_SECONDS) && echo "make fuzz: NO FINDINGS" || (echo "make fuzz: FINDINGS"; exit 1)

# The Windows programs, cross-compiled with MinGW-w64: build-windows/x64/qintara.exe
# (64-bit) and build-windows/x86/qintara.exe (32-bit). $(1): folder, $(2): toolchain.
# libxlsxwriter is cross-compiled from its Debian source package first, once
# (build-windows/xlsxwriter-$(1)).
define windows_build
	@JOBS=$(JOBS) bash scripts/build-xlsxwriter.sh $(2) $(CURDIR)/build-windows/xlsxwriter-$(1)
	@cmake -S . -B build-windows/$(1) -DCMAKE_BUILD_TYPE=Release -DQINTARA_TESTS=OFF \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-$(2).cmake \
	  -DQINTARA_HEADER_LIBS=$(CURDIR)/build-windows/header-libs \
	  -DQINTARA_XLSXWRITER_ROOT=$(CURDIR)/build-windows/xlsxwriter-$(1) $(CMAKE_FLAGS) > build-windows-$(1).log \
	  || (cat build-windows-$(1).log; exit 1)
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
	rm -rf build build-sanitize build-tsan build-thread-safety build-fuzz build-windows build-*.log dist
