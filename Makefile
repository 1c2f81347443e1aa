# SPDX-License-Identifier: LGPL-2.1-or-later
# Set-up and everyday commands. `make demo` and `make check` install what is missing first.
BUILD      ?= build
JOBS       ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
FUZZ_SECONDS ?= 30
SUDO       := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# Warnings are errors in CI (CI=true) and in the developer targets (check-sanitize, check-clang,
# fuzz); a user's or a package's build only shows them. WERROR=ON asks for it anywhere.
WERROR     ?= $(if $(CI),ON,OFF)
# More cmake settings for $(BUILD), e.g. CMAKE_ARGS=-DBUILD_SHARED_LIBS=OFF.
CMAKE_ARGS ?=

# Debian packages, by what needs them. Each target installs only its own list (and those it builds on).
# Building the library, the QML plug-in and the tool, and running the tour (`make demo`).
PACKAGES := cmake g++ make pkg-config \
	qt6-base-dev qt6-l10n-tools \
	qt6-declarative-dev qt6-declarative-dev-tools \
	lsof procps bash
# Only what the tests add: the QML modules the QML tests import, the shells the shell tests compare.
TEST_PACKAGES := qml6-module-qttest qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtqml \
	qml6-module-qtqml-models qml6-module-qtqml-workerscript \
	dash busybox zsh mksh
# Shells the tests compare where the release has them (Debian 13 has no yash); a test skips a shell
# that is missing, with a message.
OPTIONAL_TEST_PACKAGES := yash
# A clang build (check-clang).
CLANG_PACKAGES := clang
# The libFuzzer targets.
FUZZ_PACKAGES := clang libfuzzer-14-dev libclang-rt-14-dev
# The API reference: Doxygen and Qt's help generator (tessel.qch); links to Qt's classes need no package.
DOCS_PACKAGES := doxygen qt6-documentation-tools
# Only what the benchmarks compare against.
BENCH_PACKAGES := hyperfine python3 fzf liblmdb-dev memcached libmemcached-dev inotify-tools
# Debian packages from `make package` (dpkg-shlibdeps fills in their dependencies).
PACKAGE_PACKAGES := dpkg-dev file doxygen qt6-documentation-tools

# install-missing LIST: installs the packages of LIST that are not installed yet.
define install-missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		echo "Installing:" $$missing; \
		$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
		$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	fi
endef

# install-available LIST: installs the packages of LIST that are not installed yet and that the
# package archive has.
define install-available
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
		$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null && \
		available=$$(for p in $$missing; do apt-cache show $$p >/dev/null 2>&1 && echo $$p; done); \
		if [ -n "$$available" ]; then \
			echo "Installing:" $$available; \
			$(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$available; \
		fi; \
	fi
endef

.PHONY: all deps test-deps fuzz-deps clang-deps docs-deps bench-deps package-deps configure build check demo \
	check-sanitize check-clang check-user check-matrix fuzz fuzz-scale docs bench package format clean print-%

all: build

deps:
	$(call install-missing,$(PACKAGES))

test-deps: deps
	$(call install-missing,$(TEST_PACKAGES))
	$(call install-available,$(OPTIONAL_TEST_PACKAGES))

clang-deps: deps
	$(call install-missing,$(CLANG_PACKAGES))

fuzz-deps: deps
	$(call install-missing,$(FUZZ_PACKAGES))

docs-deps: deps
	$(call install-missing,$(DOCS_PACKAGES))

bench-deps: deps
	$(call install-missing,$(BENCH_PACKAGES))

package-deps: deps
	$(call install-missing,$(PACKAGE_PACKAGES))

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTESSEL_WERROR=$(WERROR) $(CMAKE_ARGS)

configure: $(BUILD)/CMakeCache.txt

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

check: test-deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	XDG_DATA_DIRS=$(CURDIR)/$(BUILD)/share:/usr/local/share:/usr/share $(BUILD)/bin/tessel tour

check-sanitize: test-deps
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTESSEL_SANITIZE=ON -DTESSEL_BUILD_BENCHMARKS=OFF \
		-DTESSEL_WERROR=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS)

# The other compiler, with a static libtessel.a (the consumer test links it; the other tests use
# the shared autotest build), in build-clang/.
check-clang: test-deps clang-deps
	CC=clang CXX=clang++ cmake -S . -B build-clang -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DTESSEL_WERROR=ON \
		-DBUILD_SHARED_LIBS=OFF -DTESSEL_BUILD_BENCHMARKS=OFF
	cmake --build build-clang -j $(JOBS)
	cd build-clang && ctest --output-on-failure -j $(JOBS)

# `make check` as an ordinary user (the tests that root skips run there), in a clone of this
# checkout's last commit that the user owns. Needs root; see ci/run-as-user.
check-user: test-deps
	JOBS=$(JOBS) bash ci/run-as-user make check

# The platforms: `make check` and the sanitizers here, check-user and check-clang, then the README's
# two commands on clean Debian roots (ci/clean-root). MATRIX picks the clean-root runs, each
# SUITE[:user][:clang][:static]; MATRIX= runs none.
MATRIX ?= bookworm bookworm:user:clang:static trixie trixie:user:clang:static sid sid:user:clang:static
check-matrix:
	JOBS=$(JOBS) MATRIX="$(MATRIX)" WERROR=ON bash ci/matrix

fuzz: fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DTESSEL_FUZZ=ON -DTESSEL_WERROR=ON \
		-DBUILD_TESTING=OFF -DTESSEL_BUILD_BENCHMARKS=OFF -DTESSEL_BUILD_QML=OFF
	cmake --build build-fuzz -j $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run-all build-fuzz

# The size rows: each text target's seeds grown to 64 KiB, 256 KiB and 1 MiB (see fuzz/run-all).
fuzz-scale: fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DTESSEL_FUZZ=ON \
		-DBUILD_TESTING=OFF -DTESSEL_BUILD_BENCHMARKS=OFF -DTESSEL_BUILD_QML=OFF
	cmake --build build-fuzz -j $(JOBS)
	bash fuzz/run-all --scale build-fuzz

docs: docs-deps configure
	cmake -S . -B $(BUILD) >/dev/null # finds Doxygen in a build directory configured before it was installed
	@cmake --build $(BUILD) --target docs || { cat $(BUILD)/doxygen-warnings.log; echo "make docs: Doxygen warnings (above) fail the reference"; exit 1; }
	@echo "Reference: $(BUILD)/docs/html/index.html"

bench: bench-deps build
	cmake --build $(BUILD) --target bench

# Debian packages for /usr, from a build of their own (build-package/).
package: package-deps
	cmake -S . -B build-package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
		-DBUILD_TESTING=OFF -DTESSEL_BUILD_BENCHMARKS=OFF -DTESSEL_WERROR=$(WERROR) \
		-DTESSEL_RELOCATABLE_PKGCONFIG=OFF
	cmake --build build-package -j $(JOBS)
	cmake --build build-package --target docs
	rm -f build-package/*.deb build-package/*.ddeb
	cd build-package && cpack -G DEB
	bash packaging/finish-debs.sh build-package
	@ls build-package/*.deb build-package/*.ddeb

# `make print-PACKAGES` and the like: a package list, for scripts.
print-%:
	@echo $($*)

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD) build-sanitize build-clang build-fuzz build-package
