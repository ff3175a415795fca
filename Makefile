# The two commands of the README: `make run` and `make test`. Both install what the
# machine lacks first (Debian packages), so a fresh Debian 12 needs nothing else.
BUILD ?= build
JOBS ?= $(shell nproc)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PACKAGES := cmake g++ ninja-build libgtest-dev qt6-base-dev qt6-image-formats-plugins \
            xvfb xauth python3

.PHONY: deps build run test screenshots bench clean

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing: $$missing"; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/Tarlowen/bin/tarlowen

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

screenshots: build
	QT_QPA_PLATFORM=offscreen $(BUILD)/Tarlowen/tests/screenshots screenshots

# The program against awk and sed on 10,000 to 1,000,000 lines (bench/run).
bench: build
	BUILD=$(abspath $(BUILD)) NO_BUILD=1 bench/run

clean:
	rm -rf $(BUILD)
