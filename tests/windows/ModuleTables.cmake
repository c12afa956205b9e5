# Reads the tables of the built Windows plug-in library as Windows' loader does, with the
# cross toolchain's objdump:
#   cmake -DOBJDUMP=... -DMODULE=.../Morvelt.vst3 -P ModuleTables.cmake
# The library must be a PE32+ x86-64 DLL that exports the VST3 entry points and imports only
# DLLs that every Windows has: no MinGW runtime DLL, no zlib, nothing a user would have to add.

set(system_dlls
    advapi32 comdlg32 dxgi gdi32 imm32 kernel32 msvcrt ole32 oleaut32 rpcrt4 shell32 shlwapi
    user32 version wininet winmm ws2_32 wsock32)
set(entry_points GetPluginFactory InitDll ExitDll)

execute_process(COMMAND "${OBJDUMP}" -p "${MODULE}" OUTPUT_VARIABLE tables RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "objdump cannot read ${MODULE}")
endif()

if(NOT tables MATCHES "file format pei-x86-64" OR NOT tables MATCHES "Magic[ \t]+020b")
    message(FATAL_ERROR "${MODULE} is no PE32+ x86-64 image")
endif()
string(FIND "${tables}" "\n\tDLL\n" dll_flag)
if(dll_flag EQUAL -1)
    message(FATAL_ERROR "${MODULE} is no DLL")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${tables}")
if(NOT imports)
    message(FATAL_ERROR "${MODULE} shows no import table")
endif()
foreach(line IN LISTS imports)
    string(REGEX REPLACE "DLL Name: (.+)\\.[dD][lL][lL]" "\\1" dll "${line}")
    string(TOLOWER "${dll}" dll)
    list(FIND system_dlls "${dll}" known)
    if(known EQUAL -1)
        message(FATAL_ERROR "${MODULE} imports ${dll}.dll, which Windows does not bring")
    endif()
    message(STATUS "imports ${dll}.dll")
endforeach()

string(FIND "${tables}" "[Ordinal/Name Pointer] Table" exports_at)
if(exports_at EQUAL -1)
    message(FATAL_ERROR "${MODULE} exports nothing")
endif()
string(SUBSTRING "${tables}" ${exports_at} -1 exports)
foreach(name IN LISTS entry_points)
    if(NOT exports MATCHES "\\] ${name}\n")
        message(FATAL_ERROR "${MODULE} does not export ${name}")
    endif()
    message(STATUS "exports ${name}")
endforeach()
