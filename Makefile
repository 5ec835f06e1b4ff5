# Build and start the program:  make run
# Build and run every test:     make test
# Fuzz every parser 60 s each:  make fuzz  (FUZZ_SECONDS=... to change)
# Install:                      make install  (PREFIX=/usr/local; DESTDIR for staging)
# A Debian package:             make package  (in $(BUILD): quillary_VERSION_ARCH.deb)
BUILD ?= build
TSAN_BUILD ?= build-tsan
ASAN_BUILD ?= build-asan
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all bootstrap bootstrap-test build run install package test check bench fuzz fuzz-corpus clean

all: build

# What building and running need; the tests' packages (window managers,
# browsers, test tools) only for the targets that test.
bootstrap:
	@scripts/bootstrap run

bootstrap-test:
	@scripts/bootstrap test

build: bootstrap
	@cmake -S . -B $(BUILD) -G Ninja >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run $(BUILD)/bin/quillary

install: build
	@cmake --install $(BUILD) --prefix "$(PREFIX)"

package: build
	@cmake --build $(BUILD) --target package

# Every test: the unit tests, the end-to-end tests on private X servers and
# the sanitizer runs, side by side (scripts/test-all, scripts/test.d).
test: bootstrap-test
	@JOBS=$(JOBS) TSAN_BUILD=$(TSAN_BUILD) ASAN_BUILD=$(ASAN_BUILD) scripts/test-all $(BUILD)

# Only the unit tests (no display needed).
check: bootstrap-test build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE e2e

bench: bootstrap-test build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# The fuzz targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer), each
# for FUZZ_SECONDS, side by side; logs and failing inputs in $(ASAN_BUILD)/fuzz-logs.
fuzz: bootstrap-test
	@JOBS=$(JOBS) ASAN_BUILD=$(ASAN_BUILD) scripts/test.d/asan build
	@ASAN_BUILD=$(ASAN_BUILD) FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/test.d/fuzz run

# Writes the seed corpora in fuzz/corpus anew with the program's own writers.
fuzz-corpus: bootstrap-test
	@JOBS=$(JOBS) ASAN_BUILD=$(ASAN_BUILD) scripts/test.d/asan build
	@$(ASAN_BUILD)/fuzz/qy_fuzz_corpus fuzz/corpus

clean:
	rm -rf $(BUILD) $(TSAN_BUILD) $(ASAN_BUILD)
