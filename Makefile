# The two commands of the README: `make run` and `make test`. Both install what the
# machine lacks first (Debian packages), so a fresh Debian 12 needs nothing else.
BUILD ?= build
JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PACKAGES := cmake g++ ninja-build libgtest-dev qt6-base-dev qt6-image-formats-plugins \
            xvfb xauth python3 desktop-file-utils dbus at-spi2-core python3-pyatspi
# (dbus, at-spi2-core and python3-pyatspi: the accessibility-bus test, tests/test_atspi.cpp)
# Only the fuzz target needs these: libFuzzer comes with clang's runtime.
FUZZ_PACKAGES := clang libclang-rt-14-dev

# The sanitizer build: every test program again, under AddressSanitizer (leaks included)
# and UndefinedBehaviorSanitizer; any report fails the test it happened in (but for leaks
# inside system libraries named in tests/lsan.supp).
SANITIZE_BUILD ?= build-asan
SANITIZE_ENV := ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
                LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := fuzz_textreader fuzz_strings

.PHONY: deps build run test test-sanitize fuzz screenshots bench bench-longline bench-accessible bench-edit clean

# Installs the Debian packages of $(1) that are missing.
define install_missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing: $$missing"; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/Tarlowen/bin/tarlowen

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARLOWEN_SANITIZE=ON
	$(SANITIZE_ENV) cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j $(JOBS)

# Each fuzz target runs FUZZ_SECONDS; its corpus grows in $(FUZZ_BUILD)/corpus between runs.
# It also starts from the committed seeds in fuzz/corpus/<target> (inputs a short run from
# nothing does not reach, such as a CR LF pair split across the reader's block boundary);
# libFuzzer writes new inputs only into the first folder, so the seeds stay as committed.
fuzz: deps
	$(call install_missing,$(FUZZ_PACKAGES))
	cmake -S fuzz -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/crashes && \
	  echo "== $$t for $(FUZZ_SECONDS) s" && \
	  $(FUZZ_BUILD)/$$t -max_total_time=$(FUZZ_SECONDS) -timeout=20 -rss_limit_mb=4096 -len_control=0 -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/crashes/ $(FUZZ_BUILD)/corpus/$$t fuzz/corpus/$$t || exit 1; \
	done

screenshots: build
	QT_QPA_PLATFORM=offscreen $(BUILD)/Tarlowen/tests/screenshots screenshots

# The program against awk on files of 10,000, 100,000 and 1,000,000 lines (bench/run):
# each mode three times, awk and the program in turns, every export compared byte for
# byte with awk's output (sed only reads the benchmark program's result line).
bench: build
	BUILD=$(abspath $(BUILD)) NO_BUILD=1 bench/run

# One line of 50 MB through the main window (bench/run-longline).
bench-longline: build
	BUILD=$(abspath $(BUILD)) NO_BUILD=1 bench/run-longline

# A screen reader's four kinds of question (the word, line, character and sentence at an
# offset) on the output of a million lines (bench/run-accessible).
bench-accessible: build
	BUILD=$(abspath $(BUILD)) NO_BUILD=1 bench/run-accessible

# Keys typed at the top, middle and end of a long output, beside QPlainTextEdit (bench/run-edit).
bench-edit: build
	BUILD=$(abspath $(BUILD)) NO_BUILD=1 bench/run-edit

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
