# The .exe's icon and version for Windows: the icon is drawn from the desktop
# icon's SVG (rsvg-convert) at the sizes Explorer asks for and packed into an
# .ico (icotool); the version comes from project().
function(lorvena_windows_resources target)
    find_program(LORVENA_RSVG rsvg-convert REQUIRED)
    find_program(LORVENA_ICOTOOL icotool REQUIRED)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/windows)
    set(svg ${PROJECT_SOURCE_DIR}/packaging/lorvena.svg)
    set(pngs)
    foreach(size 16 20 24 32 40 48 64 256)
        add_custom_command(OUTPUT ${dir}/icon-${size}.png
                           COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
                           COMMAND ${LORVENA_RSVG} -w ${size} -h ${size} -o ${dir}/icon-${size}.png ${svg}
                           DEPENDS ${svg})
        list(APPEND pngs ${dir}/icon-${size}.png)
    endforeach()
    # The largest size stays PNG inside the .ico, as Windows expects.
    list(POP_BACK pngs large)
    add_custom_command(OUTPUT ${dir}/lorvena.ico
                       COMMAND ${LORVENA_ICOTOOL} -c -o ${dir}/lorvena.ico ${pngs} -r ${large}
                       DEPENDS ${pngs} ${large}
                       COMMENT "Drawing the Windows icon")
    set(LORVENA_ICO ${dir}/lorvena.ico)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/lorvena.rc.in ${dir}/lorvena.rc @ONLY)
    set_source_files_properties(${dir}/lorvena.rc PROPERTIES OBJECT_DEPENDS ${dir}/lorvena.ico)
    target_sources(${target} PRIVATE ${dir}/lorvena.rc ${dir}/lorvena.ico)
endfunction()
