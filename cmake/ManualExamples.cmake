# Run at build time (cmake -P) with RENDER (the built morvelt-render, behind EMULATOR in a cross
# build), PLUGIN (the VST3 bundle it loads), OGGENC, SOUNDS (the manual's sound folder) and WORK
# (where the generated Markdown goes). Asks the plug-in itself for each parameter's range and
# default and for each factory preset's settings, so that the manual always tells those of the
# version it ships with; renders the demo phrase dry and through every factory preset into Ogg
# Vorbis, which every browser plays.

# The parameters' IDs in the order the render tool lists them. They are what LV2 hosts and the
# command line call the parameters, and never change.
set(parameter_ids freq1 q1 type1 drive1 mix1 freq2 q2 type2 drive2 mix2 outputGain)

function(render output_variable)
    execute_process(COMMAND ${EMULATOR} "${RENDER}" --plugin "${PLUGIN}" ${ARGN}
                    WORKING_DIRECTORY "${WORK}" OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "morvelt-render ${ARGN} failed:\n${errors}")
    endif()
    # The Windows tool ends its lines as Windows does.
    string(REPLACE "\r\n" "\n" output "${output}")
    set(${output_variable} "${output}" PARENT_SCOPE)
endfunction()

# Each parameter's "now" value after the arguments, in the render tool's order; with RANGES, its
# range and its default too.
function(read_parameters prefix)
    render(listing --list ${ARGN})
    string(REGEX REPLACE "\n$" "" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    list(LENGTH lines count)
    list(LENGTH parameter_ids expected)
    if(NOT count EQUAL expected)
        message(FATAL_ERROR "morvelt-render --list gave ${count} parameters, not ${expected}:\n${listing}")
    endif()
    set(titles "")
    set(ranges "")
    set(defaults "")
    set(values "")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^(.+) \\([A-Z0-9]+ [0-9]+\\): (.+), default (.+), now (.+)$")
            message(FATAL_ERROR "unexpected line from morvelt-render --list: ${line}")
        endif()
        list(APPEND titles "${CMAKE_MATCH_1}")
        list(APPEND ranges "${CMAKE_MATCH_2}")
        list(APPEND defaults "${CMAKE_MATCH_3}")
        list(APPEND values "${CMAKE_MATCH_4}")
    endforeach()
    foreach(field IN ITEMS titles ranges defaults values)
        set(${prefix}_${field} "${${field}}" PARENT_SCOPE)
    endforeach()
endfunction()

function(anchor_of name output_variable)
    string(TOLOWER "${name}" slug)
    string(REGEX REPLACE "[^a-z0-9]+" "-" slug "${slug}")
    set(${output_variable} "${slug}" PARENT_SCOPE)
endfunction()

function(encode wav ogg)
    execute_process(COMMAND "${OGGENC}" --quiet --quality 6 --serial 1 -o "${ogg}" "${wav}" RESULT_VARIABLE result
                    ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "oggenc could not encode ${wav}:\n${errors}")
    endif()
    file(REMOVE "${wav}")
endfunction()

# The section of the controls each parameter belongs to, and the unit of its values, which a
# VST3 host shows beside them.
function(section_of id section_variable unit_variable)
    string(REGEX REPLACE "[12]$" "" kind "${id}")
    set(sections freq frequency q q type curve drive drive mix mix outputGain out-gain)
    list(FIND sections "${kind}" index)
    math(EXPR index "${index} + 1")
    list(GET sections ${index} section)
    set(${section_variable} "${section}" PARENT_SCOPE)
    set(units_freq " Hz")
    set(units_outputGain " dB")
    set(${unit_variable} "${units_${kind}}" PARENT_SCOPE)
endfunction()

function(write_parameter_table)
    read_parameters(plugin)
    set(text "| Control | ID | Range | Default |\n|---|---|---|---|\n")
    foreach(index RANGE 10)
        list(GET parameter_ids ${index} id)
        list(GET plugin_titles ${index} title)
        list(GET plugin_ranges ${index} range)
        list(GET plugin_defaults ${index} default)
        section_of(${id} section unit)
        string(REPLACE " to " "${unit} to " range "${range}")
        string(APPEND text "| [[${title}](#${section})]{#${id}} | `${id}` | ${range}${unit} | ${default}${unit} |\n")
    endforeach()
    file(WRITE "${WORK}/parameters.md" "${text}\n")
endfunction()

function(preset_section name description output_variable)
    anchor_of("${name}" slug)
    read_parameters(preset --preset "${name}")
    set(text "## ${name} {#preset-${slug}}\n\n${description}.\n\n| | Band 1 | Band 2 |\n|---|---|---|\n")
    foreach(index RANGE 4)
        math(EXPR band2 "${index} + 5")
        list(GET preset_titles ${index} title)
        list(GET preset_values ${index} value1)
        list(GET preset_values ${band2} value2)
        list(GET parameter_ids ${index} id)
        section_of(${id} section unit)
        string(REGEX REPLACE " 1$" "" title "${title}")
        string(APPEND text "| ${title} | ${value1}${unit} | ${value2}${unit} |\n")
    endforeach()
    list(GET preset_values 10 gain)
    string(APPEND text "\nOut Gain: ${gain} dB.\n\n"
           "<div class=\"example\">\n"
           "<div><p>Dry</p><audio controls preload=\"none\" src=\"sounds/dry.ogg\"></audio></div>\n"
           "<div><p>Through ${name}</p><audio controls preload=\"none\" src=\"sounds/${slug}.ogg\"></audio></div>\n"
           "</div>\n\n")

    render(ignored --preset "${name}" --float -o "${slug}.wav")
    encode("${WORK}/${slug}.wav" "${SOUNDS}/${slug}.ogg")
    set(${output_variable} "${text}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${SOUNDS}")
file(MAKE_DIRECTORY "${SOUNDS}" "${WORK}")
write_parameter_table()

render(listing --list-presets)
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" presets "${listing}")
set(sections "")
foreach(line IN LISTS presets)
    if(NOT line MATCHES "^([^ ].*[^ ])  +([^ ].*)$")
        message(FATAL_ERROR "unexpected line from morvelt-render --list-presets: ${line}")
    endif()
    set(name "${CMAKE_MATCH_1}")
    preset_section("${name}" "${CMAKE_MATCH_2}" section)
    string(APPEND sections "${section}")
    # Every render writes the same dry phrase beside it; the first one serves them all.
    if(NOT EXISTS "${SOUNDS}/dry.ogg")
        anchor_of("${name}" slug)
        encode("${WORK}/${slug}-dry.wav" "${SOUNDS}/dry.ogg")
    endif()
endforeach()
file(GLOB leftovers "${WORK}/*-dry.wav")
if(leftovers)
    file(REMOVE ${leftovers})
endif()
file(WRITE "${WORK}/presets.md" "${sections}")
