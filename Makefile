# Build and start the program:  make run
# Build and run every test:     make test
BUILD ?= build
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc)

.PHONY: all bootstrap build run test check bench clean

all: build

bootstrap:
	@scripts/bootstrap

build: bootstrap
	@cmake -S . -B $(BUILD) -G Ninja >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run $(BUILD)/bin/quillary

# Every test: the unit tests, the end-to-end tests on private X servers and
# the sanitizer runs, side by side (scripts/test-all, scripts/test.d).
test: bootstrap
	@JOBS=$(JOBS) TSAN_BUILD=$(TSAN_BUILD) scripts/test-all $(BUILD)

# Only the unit tests (no display needed).
check: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE e2e

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD) $(TSAN_BUILD)
