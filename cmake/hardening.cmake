# The hardening Debian builds its packages with (what `dpkg-buildflags` gives on bookworm): the
# binary holds the data key and reads files from outside, so a stack overrun or an overwritten
# function pointer must stop it rather than run. Included from the top CMakeLists.txt for
# every build but the sanitizer one.
#
# -D_FORTIFY_SOURCE needs optimisation (glibc refuses it at -O0), so it goes to the optimised
# configurations only; the rest costs the unoptimised test build nothing worth counting.
include(CheckCXXCompilerFlag)

# Position-independent for every object alike (not CMAKE_POSITION_INDEPENDENT_CODE, which gives
# libraries -fPIC and executables -fPIE, and so precompiled headers they cannot share).
add_compile_options(-fPIE)
add_link_options(-pie)
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# x86 has control-flow protection, arm64 branch protection; either where the compiler has it.
check_cxx_compiler_flag(-fcf-protection VELLACORDE_HAVE_CF_PROTECTION)
if(VELLACORDE_HAVE_CF_PROTECTION)
  add_compile_options(-fcf-protection)
endif()
check_cxx_compiler_flag(-mbranch-protection=standard VELLACORDE_HAVE_BRANCH_PROTECTION)
if(VELLACORDE_HAVE_BRANCH_PROTECTION)
  add_compile_options(-mbranch-protection=standard)
endif()
add_compile_options(
  "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
add_link_options(LINKER:-z,relro LINKER:-z,now)
