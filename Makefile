# The two commands a new machine needs: `make run` and `make test`.
.PHONY: run test build deps

JOBS ?= $(shell nproc)

deps:
	@bash scripts/install-deps

# Only the application and its embedded page: the tests and benchmarks build in `make test`.
build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset app -j $(JOBS)

run: build
	@bash scripts/run-app build/default/vellacorde

test: deps
	@bash scripts/run-tests
