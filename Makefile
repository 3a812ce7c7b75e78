# Thin wrapper over CMake: everything real lives in CMakeLists.txt.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build test run bench clean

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

clean:
	rm -rf $(BUILD_DIR)
