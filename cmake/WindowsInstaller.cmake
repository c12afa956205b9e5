# Builds the Windows installer, a 64-bit Windows Installer package, with Debian's wixl:
#
#   cmake -DVERSION=x.y.z -DBUNDLE=.../Morvelt.vst3 -DPRESETS=.../presets/vst3
#         -DRENDER_TOOL=.../morvelt-render.exe -DAPPLICATION=.../Morvelt.exe -DMANUAL=.../manual
#         -DLICENSE=LICENSE -DSOURCE_DIR=packaging/windows
#         -DWORK_DIR=... -DOUTPUT=...setup.msi -P WindowsInstaller.cmake
#
# The source text is written from Morvelt.wxs.in with one component for every file: the bundle
# as it is built, the factory presets the build made, the application and the manual (each with
# its shortcut in the Start menu), the render tool, the licence and a read-me. wixl can author neither dialogs nor same-version upgrades: msibuild adds the licence
# dialog (licence-dialog/, Windows Installer's own tables) and widens the upgrade afterwards.

cmake_policy(VERSION 3.22)

find_program(WIXL wixl REQUIRED)
find_program(MSIBUILD msibuild REQUIRED)
find_program(MSIINFO msiinfo REQUIRED)

# Every file the installer must carry; a build without one of them stops here and names it.
function(require_files)
    foreach(file IN LISTS ARGN)
        if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
            message(FATAL_ERROR "The installer must carry ${file}, which the build did not make")
        endif()
    endforeach()
endfunction()

get_filename_component(bundle_name "${BUNDLE}" NAME_WE)
require_files("${BUNDLE}/Contents/x86_64-win/${bundle_name}.vst3" "${RENDER_TOOL}" "${APPLICATION}" "${LICENSE}"
              "${MANUAL}/index.html"
              "${SOURCE_DIR}/README.txt.in" "${SOURCE_DIR}/Morvelt.wxs.in")
set(dialog_tables Dialog Control ControlEvent ControlCondition CheckBox TextStyle)
set(in_Control .in) # the one table that takes the licence text
foreach(table IN LISTS dialog_tables)
    require_files("${SOURCE_DIR}/licence-dialog/${table}.idt${in_${table}}")
endforeach()
file(GLOB presets "${PRESETS}/Drossmere/Morvelt/*.vstpreset")
if(NOT presets)
    message(FATAL_ERROR "The installer must carry the factory presets, but ${PRESETS}/Drossmere/Morvelt has none")
endif()

# Component GUIDs stay with the place a file is installed to, across versions, as Windows
# Installer's component rules ask.
set(guid_namespace "5b0d7a41-8e83-4c1f-9a35-2f6c1e0b7d29")

function(wxs_id kind name out)
    string(MD5 hash "${name}")
    string(SUBSTRING "${hash}" 0 20 hash)
    set(${out} "${kind}_${hash}" PARENT_SCOPE)
endfunction()

# <Component> elements for the files of one folder, the place named by its path from the root.
function(wxs_files place out)
    set(text "")
    foreach(file IN LISTS ARGN)
        get_filename_component(name "${file}" NAME)
        string(UUID guid NAMESPACE "${guid_namespace}" NAME "${place}/${name}" TYPE SHA1)
        wxs_id(c "${place}/${name}" component)
        wxs_id(f "${place}/${name}" file_id)
        # wixl takes sources only relative to the folder it runs in.
        file(RELATIVE_PATH source "${WORK_DIR}" "${file}")
        # What else a file's component installs, given by the file's name (the application's
        # shortcut).
        string(APPEND text "<Component Id=\"${component}\" Guid=\"${guid}\" Win64=\"yes\">"
                           "<File Id=\"${file_id}\" Name=\"${name}\" Source=\"${source}\" KeyPath=\"yes\"/>"
                           "${with_file_${name}}</Component>\n")
        set_property(GLOBAL APPEND PROPERTY morvelt_components "${component}")
        file(SIZE "${file}" size)
        set_property(GLOBAL APPEND PROPERTY morvelt_sizes "${size}")
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A folder as nested <Directory> elements with its files, as it is on disk.
function(wxs_tree folder place out)
    file(GLOB entries LIST_DIRECTORIES true "${folder}/*")
    set(files "")
    set(subfolders "")
    foreach(entry IN LISTS entries)
        get_filename_component(name "${entry}" NAME)
        if(IS_DIRECTORY "${entry}")
            wxs_tree("${entry}" "${place}/${name}" inner)
            wxs_id(d "${place}/${name}" directory)
            string(APPEND subfolders "<Directory Id=\"${directory}\" Name=\"${name}\">\n${inner}</Directory>\n")
        else()
            list(APPEND files "${entry}")
        endif()
    endforeach()
    wxs_files("${place}" file_text ${files})
    set(${out} "${file_text}${subfolders}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# What goes to %ProgramFiles%\Drossmere\Morvelt, together in one folder.
set(program "${WORK_DIR}/program")
configure_file("${SOURCE_DIR}/README.txt.in" "${program}/README.txt" @ONLY NEWLINE_STYLE CRLF)
configure_file("${LICENSE}" "${program}/LICENSE.txt" COPYONLY)
file(COPY "${RENDER_TOOL}" "${APPLICATION}" DESTINATION "${program}")
file(COPY "${MANUAL}/" DESTINATION "${program}/Manual")
get_filename_component(render_name "${RENDER_TOOL}" NAME)
get_filename_component(application_name "${APPLICATION}" NAME)
# The application and the manual are started from the Start menu of every user: shortcuts of
# their own, not advertised ones, which would need the package at hand to start them. The manual's
# opens in the user's browser, as any page does.
function(start_menu_shortcut file id name description target)
    set(with_file_${file}
        "<Shortcut Id=\"${id}\" Directory=\"ProgramMenuFolder\" Name=\"${name}\" Description=\"${description}\" "
        "Target=\"[INSTALLDIR]${target}\" WorkingDirectory=\"INSTALLDIR\"/>")
    string(JOIN "" with_file_${file} ${with_file_${file}})
    set(with_file_${file} "${with_file_${file}}" PARENT_SCOPE)
endfunction()
start_menu_shortcut("${application_name}" ApplicationShortcut "Morvelt" "Play an instrument through Morvelt, live"
                    "${application_name}")
start_menu_shortcut(index.html ManualShortcut "Morvelt Manual" "What each control, curve and preset of Morvelt does"
                    "Manual\\index.html")

get_filename_component(bundle_folder_name "${BUNDLE}" NAME)
wxs_tree("${BUNDLE}" "VST3/${bundle_folder_name}" MORVELT_BUNDLE_TREE)
wxs_files("Presets" MORVELT_PRESET_FILES ${presets})
wxs_tree("${program}" "Program" MORVELT_PROGRAM_FILES)
get_property(component_list GLOBAL PROPERTY morvelt_components)
set(MORVELT_COMPONENT_REFS "")
foreach(component IN LISTS component_list)
    string(APPEND MORVELT_COMPONENT_REFS "<ComponentRef Id=\"${component}\"/>\n")
endforeach()
# Apps & features' size, in kilobytes, of what the installer puts on the disk.
get_property(sizes GLOBAL PROPERTY morvelt_sizes)
set(total 0)
foreach(size IN LISTS sizes)
    math(EXPR total "${total} + ${size}")
endforeach()
math(EXPR MORVELT_SIZE_KB "(${total} + 1023) / 1024")

set(MORVELT_BUNDLE_FOLDER "${bundle_folder_name}")
set(MORVELT_VERSION "${VERSION}")
configure_file("${SOURCE_DIR}/Morvelt.wxs.in" "${WORK_DIR}/Morvelt.wxs" @ONLY)

set(unfinished "${WORK_DIR}/Morvelt.msi")
execute_process(COMMAND "${WIXL}" --arch x64 -o "${unfinished}" Morvelt.wxs WORKING_DIRECTORY "${WORK_DIR}"
                COMMAND_ERROR_IS_FATAL ANY)

# Changes one table of the package where wixl writes less than Windows Installer can do: out as
# text, the change, and back in (SQL cannot change a table's key columns).
function(edit_table table regex replacement)
    execute_process(COMMAND "${MSIINFO}" export "${unfinished}" ${table} OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE "${regex}" "${replacement}" edited "${text}")
    if(edited STREQUAL text)
        message(FATAL_ERROR "wixl wrote a ${table} table of another form:\n${text}")
    endif()
    file(WRITE "${WORK_DIR}/${table}.idt" "${edited}")
    execute_process(COMMAND "${MSIBUILD}" "${unfinished}" -i ${table}.idt WORKING_DIRECTORY "${WORK_DIR}"
                    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Another build of the version installed replaces it as a newer one does, rather than standing
# beside it as a second product: 512 makes the upper bound, this version, inclusive.
edit_table(Upgrade "\t1\t\tWIX_UPGRADE_DETECTED" "\t513\t\tWIX_UPGRADE_DETECTED")

# The licence as the dialog's rich text, a paragraph a line, with RTF's own characters escaped.
file(READ "${LICENSE}" license)
string(REGEX REPLACE "([\\{}])" "\\\\\\1" license "${license}")
string(REPLACE "\n" "\\par " license "${license}")
set(rtf "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs16 ${license}")
set(MORVELT_LICENSE_RTF "${rtf}}")

# The licence dialog comes before anything is installed, and only Install, after the licence
# is accepted, goes on; silent installs have no dialogs.
foreach(table IN LISTS dialog_tables)
    configure_file("${SOURCE_DIR}/licence-dialog/${table}.idt${in_${table}}" "${WORK_DIR}/${table}.idt" @ONLY)
    execute_process(COMMAND "${MSIBUILD}" "${unfinished}" -i ${table}.idt WORKING_DIRECTORY "${WORK_DIR}"
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(
    COMMAND "${MSIBUILD}" "${unfinished}"
            -q "INSERT INTO `InstallUISequence` (`Action`, `Condition`, `Sequence`) VALUES ('LicenceDialog', 'NOT Installed', 1290)"
            -q "INSERT INTO `Property` (`Property`, `Value`) VALUES ('DefaultUIFont', 'MorveltText')"
    COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${unfinished}" "${OUTPUT}")
