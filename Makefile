# The two commands a new machine needs: `make run` and `make test`.
.PHONY: run test build deps

JOBS ?= $(shell nproc)

deps:
	@bash scripts/install-deps

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

run: build
	@bash scripts/run-app build/default/vellacorde

test: deps
	@bash scripts/run-tests
