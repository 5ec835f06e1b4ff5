# Build and start the program:  make run
# Build and run every test:     make test
BUILD ?= build
TSAN_BUILD ?= build-tsan
JOBS ?= $(shell nproc)

.PHONY: all bootstrap build run test test-tsan bench clean

all: build

bootstrap:
	@scripts/bootstrap

build: bootstrap
	@cmake -S . -B $(BUILD) -G Ninja >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run $(BUILD)/bin/quillary

test: build test-tsan
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The switching engine's tests again, under ThreadSanitizer.
test-tsan: bootstrap
	@if [ -d tests/engine ]; then \
	  cmake -S . -B $(TSAN_BUILD) -G Ninja -DQY_TSAN=ON >/dev/null && \
	  cmake --build $(TSAN_BUILD) -j $(JOBS) --target qy_tests_engine && \
	  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" $(TSAN_BUILD)/tests/qy_tests_engine; \
	fi

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD) $(TSAN_BUILD)
