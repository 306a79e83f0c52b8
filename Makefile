# The two commands: `make run` and `make test`. Both install what is missing first.
BUILD ?= build
JOBS  ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run test build deps configure bench fuzz check-tsan clean install

deps:
	@scripts/install-deps
	@scripts/fetch-fonts

$(BUILD)/build.ninja:
	cmake --preset default $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-app $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@scripts/fuzz-smoke

# The program, its data, the desktop file, the AppStream metainfo, the icons and the settings
# schema, under PREFIX (default /usr/local); DESTDIR is honoured.
install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

bench: build
	$(BUILD)/bin/render_bench
	$(BUILD)/bin/workspace_bench

fuzz: deps
	cmake --preset fuzz
	cmake --build build-fuzz -j $(JOBS) --target render_fuzz
	mkdir -p fuzz-corpus
	build-fuzz/bin/render_fuzz -max_total_time=$${FUZZ_SECONDS:-600} -timeout=10 -max_len=65536 fuzz-corpus fuzz/seeds tests/rendering/examples

# The core tests once under ThreadSanitizer: the preview renders on a worker thread. The update
# check's tests are left out: their TLS handshakes run on GIO's threads through a stack of
# libraries (GnuTLS, libtasn1, libproxy) the race detector cannot see into.
check-tsan: deps
	cmake --preset tsan
	cmake --build build-tsan -j $(JOBS) --target core_tests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/scripts/tsan.supp" build-tsan/bin/core_tests --gtest_filter=-UpdaterTest.*

clean:
	rm -rf $(BUILD) build-fuzz build-tsan
