# Set-up and everyday commands. `make demo` and `make check` install what is missing first.
BUILD      ?= build
JOBS       ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
FUZZ_SECONDS ?= 30
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
WERROR     ?= ON

# Debian packages the build, the tests, the demo and the tools need.
PACKAGES := cmake g++ make pkg-config \
	qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools \
	qt6-declarative-dev qt6-declarative-dev-tools qml6-module-qttest qml6-module-qtquick \
	qml6-module-qtquick-window qml6-module-qtqml qml6-module-qtqml-models \
	qml6-module-qtqml-workerscript qml-qt6 \
	doxygen clang libfuzzer-14-dev libclang-rt-14-dev \
	lsof procps bash dash busybox zsh
# Only what the benchmarks compare against.
BENCH_PACKAGES := hyperfine python3 fzf liblmdb-dev memcached libmemcached-dev inotify-tools

.PHONY: all deps bench-deps configure build check demo check-sanitize fuzz docs bench format clean

all: build

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "Installing:" $$missing; \
		$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
		$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	fi

bench-deps: deps
	@missing=$$(for p in $(BENCH_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
		$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	fi

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTESSEL_WERROR=$(WERROR)

configure: $(BUILD)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	XDG_DATA_DIRS=$(CURDIR)/$(BUILD)/share:/usr/local/share:/usr/share $(BUILD)/bin/tessel tour

check-sanitize: deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTESSEL_SANITIZE=ON -DTESSEL_BUILD_BENCHMARKS=OFF
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DTESSEL_FUZZ=ON \
		-DBUILD_TESTING=OFF -DTESSEL_BUILD_BENCHMARKS=OFF -DTESSEL_BUILD_QML=OFF
	cmake --build build-fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run-all build-fuzz

docs: deps configure
	cmake --build $(BUILD) --target docs
	@if [ -s $(BUILD)/doxygen-warnings.log ]; then cat $(BUILD)/doxygen-warnings.log; fi
	@echo "Reference: $(BUILD)/docs/html/index.html"

bench: bench-deps build
	cmake --build $(BUILD) --target bench

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz
