# One entry point for users and CI. Every target installs what is missing first,
# so a fresh Debian 12 machine (as root) needs nothing but this repository.
BUILD     ?= build
RUNDIR    ?= $(CURDIR)/rundir
JOBS      ?= $(shell nproc)
# qt6-wayland runs the program natively on Wayland desktops; weston, xvfb and
# xdotool are for the test that runs it under a Wayland compositor;
# qt6-base-private-dev lets the accessibility test switch Qt's accessibility on.
APT_PKGS  := cmake ninja-build g++ qt6-base-dev qt6-base-private-dev qt6-multimedia-dev libqt6multimedia6 \
             qt6-qpa-plugins libgl-dev libgtest-dev googletest fonts-dejavu-core fonts-liberation \
             desktop-file-utils appstream dpkg-dev file lintian \
             qt6-wayland weston xvfb xdotool qt6-translations-l10n
SUDO      := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
PREFIX    ?= /usr/local
DESTDIR   ?=
CONFIGURE := cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build run test sanitize bench fuzz fuzz-smoke format-check clean screenshot install package

all: build

# Install only the Debian packages that are not there yet.
deps:
	@missing=""; for p in $(APT_PKGS); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

$(BUILD)/build.ninja: CMakeLists.txt
	$(CONFIGURE)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The program works on ./zibaldon of its current directory; run it in $(RUNDIR).
run: build
	mkdir -p $(RUNDIR)/Data
	$(BUILD)/tools/makesound $(RUNDIR)/Data/discario.wav
	$(BUILD)/quietkey/qkregister $(BUILD)/quietkey/libQuietkey.so || true
	cd $(RUNDIR) && $(CURDIR)/$(BUILD)/src/discario

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Every test program again, built with AddressSanitizer (leak check included)
# and UndefinedBehaviorSanitizer in a folder of its own; a finding stops the
# program, so its test fails. The other checks (install, include direction)
# are the normal build's.
SAN_BUILD ?= build-sanitize
sanitize: deps
	[ -f $(SAN_BUILD)/build.ninja ] || \
	  cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDISCARIO_SANITIZE=ON
	cmake --build $(SAN_BUILD) -j $(JOBS) --target test_programs
	cd $(SAN_BUILD) && QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS=print_stacktrace=1 \
	  ASAN_OPTIONS=check_initialization_order=1:detect_stack_use_after_return=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp:print_suppressions=0 \
	  ctest -L '^(test_|quietkey_tests$$)' --output-on-failure -j $(JOBS)

# Installs under $(PREFIX) (inside $(DESTDIR) when given) and records the quiet
# button library in /etc/xdg/Quietkey/registry.ini (also inside $(DESTDIR)).
install: deps
	$(CONFIGURE) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS)
	DESTDIR="$(DESTDIR)" $(if $(DESTDIR),,$(SUDO)) cmake --install $(BUILD)

# build/discario_<version>_amd64.deb, laid out under /usr, built with Debian's
# hardening flags (dpkg-buildflags) and checked by lintian.
package: deps
	$(CONFIGURE) -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && cpack -G DEB
	lintian --pedantic --fail-on error,warning $(BUILD)/discario_*.deb

bench: build
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/discario_bench

# Retakes the README's screenshots under a virtual X server.
screenshot: build
	@dpkg -s xvfb xdotool imagemagick x11-utils >/dev/null 2>&1 || \
	  ($(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq \
	   --no-install-recommends xvfb xdotool imagemagick x11-utils)
	tools/screenshot.sh $(BUILD) docs

# FUZZ_SECONDS (a minute unless given) for each fuzz target, built with clang
# in a folder of its own: number parsing, category files, CSV rows, the
# commit record. The first byte of a CSV seed chooses how the target feeds
# the rest to the reader (see CsvReaderFuzz.cpp); a commit-record seed whose
# first byte is 1 makes a record.
FUZZ_SECONDS ?= 60
fuzz: deps
	@dpkg -s clang libclang-rt-14-dev >/dev/null 2>&1 || \
	  (DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq clang libclang-rt-14-dev)
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDISCARIO_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS) --target NumericValueFuzz CategoryFileFuzz CsvReaderFuzz CommitRecordFuzz \
	  makecatalogue discario-cli
	mkdir -p build-fuzz/corpus/numeric build-fuzz/corpus/file build-fuzz/corpus/csv build-fuzz/corpus/record
	build-fuzz/tools/makecatalogue build-fuzz/sample 3 && cp build-fuzz/sample/zibaldon/Review.dat build-fuzz/corpus/file/three
	printf ' 12.5e1' > build-fuzz/corpus/numeric/decimal; printf '&HFF' > build-fuzz/corpus/numeric/hex
	{ printf '\000'; build-fuzz/src/cli/discario-cli export --catalogue build-fuzz/sample; } > build-fuzz/corpus/csv/export
	printf '\001\357\273\277a,"b ""c""",\r\n\n"d\re\nf"\r' > build-fuzz/corpus/csv/quotes
	printf '\003a,"open\r\nb"x,y"z\r\n' > build-fuzz/corpus/csv/broken
	build-fuzz/fuzz/NumericValueFuzz -max_total_time=$(FUZZ_SECONDS) build-fuzz/corpus/numeric
	build-fuzz/fuzz/CategoryFileFuzz -max_total_time=$(FUZZ_SECONDS) -max_len=20000 build-fuzz/corpus/file
	build-fuzz/fuzz/CsvReaderFuzz -max_total_time=$(FUZZ_SECONDS) -max_len=20000 build-fuzz/corpus/csv
	printf 'discario commit 2\nwhat a%%20b\nfile 0 1256 0123456789abcdef ~rev.dat Review.dat\nwrite 4 2304 0 Share.dat eA==\nend 2 0000000000000000\n' \
	  > build-fuzz/corpus/record/v2
	printf '\001\002importa\000\004\377\377\377\377\377\377\377\377' > build-fuzz/corpus/record/built
	build-fuzz/fuzz/CommitRecordFuzz -max_total_time=$(FUZZ_SECONDS) -max_len=20000 build-fuzz/corpus/record

# A few seconds of each fuzz target, as CI runs them: enough to catch a target
# that crashes on its seeds or soon after.
fuzz-smoke:
	$(MAKE) fuzz FUZZ_SECONDS=5

# Every C++ file in the repository against .clang-format, changing nothing.
format-check:
	@dpkg -s clang-format-14 >/dev/null 2>&1 || \
	  (DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq clang-format-14)
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run -Werror

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
