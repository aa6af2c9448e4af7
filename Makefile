# Qintara: the two commands a newcomer needs are `make run` and `make test`.
# Both install what is missing (Debian packages), build and then run.

ARGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: deps deps-windows build run test test-sanitize windows test-windows bench clean

deps:
	@bash scripts/install-deps.sh

deps-windows:
	@bash scripts/install-deps.sh windows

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

windows: deps-windows
	@mkdir -p build-windows/header-libs
	@ln -sfn /usr/include/boost build-windows/header-libs/boost
	@ln -sfn /usr/include/nlohmann build-windows/header-libs/nlohmann
	@cmake -S . -B build-windows -DCMAKE_BUILD_TYPE=Release -DQINTARA_TESTS=OFF \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DQINTARA_HEADER_LIBS=$(CURDIR)/build-windows/header-libs > build-windows.log || (cat build-windows.log; exit 1)
	@cmake --build build-windows -j $(JOBS) --target qintara
	@echo "built build-windows/qintara.exe"

test-windows: windows
	@bash tests/windows/smoke.sh build-windows/qintara.exe

bench: build
	@bash bench/run.sh

clean:
	rm -rf build build-sanitize build-windows build-*.log
