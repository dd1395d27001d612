# The tree's rooms. A folder's place says its layer: the core folders hold
# every rule and build lorvena_core (no Qt Widgets); app/ holds the entry and
# one folder per window and builds lorvena_ui. The check below runs at every
# configure, so a wrong include fails before anything is compiled:
#   - a core folder includes nothing under app/;
#   - the folders include each other in no circle (two folders that include
#     each other are the shortest circle);
#   - every source file of the desktop program lies in a folder of a layer;
#   - the web service includes nothing of the desktop program.
set(LORVENA_CORE_FOLDERS base settings logo printing clauses journal applicant book site net)
set(LORVENA_UI_FOLDERS app/main app/settings app/about app/book app/journal app/preview app/printer
    app/widgets)
# The network module: loaded by the program, so it sees only the interface
# in net/ (a symbol of the program would not be there to bind).
set(LORVENA_MODULE_FOLDERS netmodule)
# Folders that are neither layer: they may include any of the above.
set(LORVENA_OTHER_FOLDERS tests bench service packaging)

function(lorvena_folder_sources folder out)
    file(GLOB files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    set(${out} ${files} PARENT_SCOPE)
endfunction()

function(lorvena_check_layers)
    set(problems)
    set(folders ${LORVENA_CORE_FOLDERS} ${LORVENA_UI_FOLDERS} ${LORVENA_MODULE_FOLDERS} app)

    # Source files outside every known folder would silently not be built.
    file(GLOB_RECURSE all_sources RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/*.h ${PROJECT_SOURCE_DIR}/*.cpp)
    foreach(file IN LISTS all_sources)
        string(REGEX MATCH "^[^/]+" top "${file}")
        if(top IN_LIST LORVENA_OTHER_FOLDERS OR file MATCHES "^build")
            continue()
        endif()
        get_filename_component(dir ${file} DIRECTORY)
        if(NOT dir IN_LIST folders)
            list(APPEND problems "${file} lies in no folder of a layer")
        endif()
    endforeach()

    # The folder graph: "from>to" for every include of another folder.
    set(edges)
    foreach(folder IN LISTS folders)
        lorvena_folder_sources(${folder} files)
        foreach(file IN LISTS files)
            file(STRINGS ${file} lines REGEX "^#include \"[^\"]+/[^\"/]+\"")
            foreach(line IN LISTS lines)
                string(REGEX REPLACE "^#include \"(.+)/[^/\"]+\".*" "\\1" target "${line}")
                if(target STREQUAL folder)
                    continue()
                endif()
                if(folder IN_LIST LORVENA_CORE_FOLDERS AND target MATCHES "^app(/|$)")
                    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${file})
                    list(APPEND problems "${rel}: the core includes a window folder (${line})")
                endif()
                if(folder IN_LIST LORVENA_MODULE_FOLDERS AND NOT target STREQUAL "net")
                    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${file})
                    list(APPEND problems "${rel}: the network module includes the program (${line})")
                endif()
                if(target IN_LIST LORVENA_MODULE_FOLDERS)
                    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${file})
                    list(APPEND problems "${rel}: the network module is reached only through net/ (${line})")
                endif()
                list(APPEND edges "${folder}>${target}")
            endforeach()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES edges)

    # Strip folders that include nothing left, or that nothing left includes;
    # what remains lies on a circle.
    set(remaining ${folders})
    set(changed TRUE)
    while(changed)
        set(changed FALSE)
        foreach(folder IN LISTS remaining)
            set(sink TRUE)
            set(source TRUE)
            foreach(edge IN LISTS edges)
                string(REPLACE ">" ";" pair "${edge}")
                list(GET pair 0 from)
                list(GET pair 1 to)
                if(from STREQUAL folder AND to IN_LIST remaining)
                    set(sink FALSE)
                endif()
                if(to STREQUAL folder AND from IN_LIST remaining)
                    set(source FALSE)
                endif()
            endforeach()
            if(sink OR source)
                list(REMOVE_ITEM remaining ${folder})
                set(changed TRUE)
            endif()
        endforeach()
    endwhile()
    if(remaining)
        set(circle)
        foreach(edge IN LISTS edges)
            string(REPLACE ">" ";" pair "${edge}")
            list(GET pair 0 from)
            list(GET pair 1 to)
            if(from IN_LIST remaining AND to IN_LIST remaining)
                list(APPEND circle "${from} -> ${to}")
            endif()
        endforeach()
        list(JOIN circle ", " circle)
        list(APPEND problems "folders include each other in a circle: ${circle}")
    endif()

    # The service shares no code with the desktop program.
    file(GLOB service_files ${PROJECT_SOURCE_DIR}/service/*.h ${PROJECT_SOURCE_DIR}/service/*.cpp)
    foreach(file IN LISTS service_files)
        file(STRINGS ${file} lines REGEX "^#include \"[^\"]+/[^\"/]+\"")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^#include \"(.+)/[^/\"]+\".*" "\\1" target "${line}")
            if(target IN_LIST folders OR target MATCHES "^app/")
                file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${file})
                list(APPEND problems "${rel}: the service includes the desktop program (${line})")
            endif()
        endforeach()
    endforeach()

    if(problems)
        list(JOIN problems "\n  " text)
        message(FATAL_ERROR "The tree's layers are broken:\n  ${text}")
    endif()
endfunction()
