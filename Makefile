# make play: install what is missing, build, start the game.
# make test: install what is missing, build, run every test (plain and sanitizer builds).
# One compile job per core, but no more than the memory holds (the heaviest files take ~1.5 GB).
JOBS ?= $(shell cores=$$(nproc); mem=$$(awk '/MemAvailable/ {print int($$2 / 1500000)}' /proc/meminfo); \
          [ "$$mem" -lt 1 ] && mem=1; [ "$$mem" -lt "$$cores" ] && echo $$mem || echo $$cores)
BUILD ?= build
TEST_BUILD ?= build-test
ASAN_BUILD ?= build-asan
PLAY_ARGS ?=

WEB_BUILD ?= build-web
WEB_JOBS ?= 3

.PHONY: all deps build build-test build-asan play smoke test test-plain test-asan bench fuzz fuzz-ci format clean \
  web test-web

all: build

deps:
	@scripts/install-deps

# What `make play` runs, optimised: the game, the server and the tools (no tests, no benchmarks).
build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

# Tests build unoptimised, without debug information, in batches of files and link with lld: they
# build in a fraction of the time and run in seconds either way.
build-test: deps
	@cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
	  -DTORVIK_UNITY=ON -DTORVIK_LINKER=lld >/dev/null
	@cmake --build $(TEST_BUILD) -j$(JOBS) --target torvik_tests

# The sanitizer build makes only the tests and what they run.
build-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
	  -DTORVIK_SANITIZE=ON -DTORVIK_UNITY=ON -DTORVIK_LINKER=lld >/dev/null
	@cmake --build $(ASAN_BUILD) -j$(JOBS) --target torvik_tests

play: build
	@scripts/play $(BUILD) $(PLAY_ARGS)

# The healthy offline start and guest login, headless, with no error line.
smoke: build
	@scripts/smoke-test $(BUILD)

test-plain: build-test
	@cd $(TEST_BUILD) && ctest --output-on-failure -j$(JOBS)

test-asan: build-asan
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j$(JOBS)

test: test-plain test-asan

# The client for browsers: page, wasm module and content package in $(WEB_BUILD)/. Its libraries
# are built once into $$XDG_CACHE_HOME/torvik-web.
web:
	@JOBS=$(WEB_JOBS) WEB_BUILD=$(CURDIR)/$(WEB_BUILD) scripts/web-build

# The web build in headless Chromium against a torvik-server on loopback.
test-web: web
	@cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
	  -DTORVIK_UNITY=ON -DTORVIK_LINKER=lld >/dev/null
	@cmake --build $(TEST_BUILD) -j$(JOBS) --target torvik-server
	@node tests/web/browser-test.mjs $(WEB_BUILD) $(TEST_BUILD)/torvik-server

# `make bench BENCH=render_scenes` runs one of them.
BENCH ?= *
bench: build
	@cmake --build $(BUILD) -j$(JOBS) --target torvik_benchmarks
	@for b in $(BUILD)/bench_$(BENCH); do echo "== $$b"; $$b; done

# Every fuzz target for FUZZ_SECONDS each (libFuzzer, build-fuzz/); prints executions and crashes.
FUZZ_SECONDS ?= 60
fuzz: deps
	@scripts/fuzz-run $(FUZZ_SECONDS) $(JOBS)

# What CI runs: every fuzz target for 30 s on its committed corpus.
fuzz-ci: deps
	@scripts/fuzz-ci

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(ASAN_BUILD) $(WEB_BUILD) build-fuzz
