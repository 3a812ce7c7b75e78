# Thin wrapper over CMake: everything real lives in CMakeLists.txt.
BUILD_DIR ?= build
CHECK_BUILD_DIR ?= build-check
JOBS ?= $(shell nproc)

.PHONY: deps configure build test run bench screenshots check sanitized-test format-check clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) --parallel $(JOBS)

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel $(JOBS)

run: build
	$(BUILD_DIR)/LamelNotes/app/lamels

bench: build
	@for benchmark in $(BUILD_DIR)/bench/*_bench; do echo "== $$benchmark"; QT_QPA_PLATFORM=offscreen $$benchmark; done

# Screenshots of the window on a virtual X server, into screens/.
screenshots: build
	@scripts/install-deps screenshots
	scripts/screenshots

# What CI runs: the tests, the same tests again in a checking build, and the formatting.
check: test sanitized-test format-check

# Debug (so Q_ASSERT holds), AddressSanitizer and UndefinedBehaviorSanitizer, warnings as
# errors; any sanitizer report fails its test.
sanitized-test: deps
	@cmake -S . -B $(CHECK_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLAMELS_SANITIZE=ON -DLAMELS_WARNINGS_AS_ERRORS=ON > /dev/null
	@cmake --build $(CHECK_BUILD_DIR) --parallel $(JOBS)
	cd $(CHECK_BUILD_DIR) && ctest --output-on-failure --parallel $(JOBS)

format-check: deps
	@scripts/check-format

clean:
	rm -rf $(BUILD_DIR) $(CHECK_BUILD_DIR)
