# The two commands of the README, and the benchmarks. Each installs what is
# missing first and builds only what it runs; `make build` builds everything.
BUILD ?= build
JOBS ?= $(shell nproc)
# Many tests spend most of their time waiting on a process, a browser or the
# clock, so twice as many run at once as there are cores.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
CMAKE_FLAGS ?=

.PHONY: all deps test-deps configure build run test bench clean

all: build

deps:
	@scripts/install-deps

# The tests' own clients from the npm registry as well.
test-deps:
	@scripts/install-deps --tests

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DHALVENMOOR_WERROR=ON $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The app and the programs it starts beside it (the connector, the bridge).
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target halvenmoor-apps
	@scripts/run-app $(BUILD)

# Every test program and every program a test starts. A test that runs for
# half an hour has hung, or read something in the square of its size: it
# fails, named, rather than holding the run.
test: test-deps configure
	@cmake --build $(BUILD) -j $(JOBS) --target halvenmoor-tests
	@cd $(BUILD) && ctest --output-on-failure --timeout 1800 -j $(TEST_JOBS)

# Builds the benchmark programs; each runs on its own from $(BUILD)/bin.
bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target halvenmoor-benches

clean:
	rm -rf $(BUILD) build-asan
