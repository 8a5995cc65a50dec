# The official schemas (resources/schemas) ship with the program: pandrivel_schemas(<target>
# <folder>) copies them to <folder>/Schemas, again whenever one of them changes or a copy is
# missing.
set(PANDRIVEL_SCHEMAS_FONTE ${PROJECT_SOURCE_DIR}/resources/schemas)

function(pandrivel_schemas alvo pasta)
  file(GLOB_RECURSE arquivos CONFIGURE_DEPENDS ${PANDRIVEL_SCHEMAS_FONTE}/*)
  set(copias)
  foreach(arquivo IN LISTS arquivos)
    file(RELATIVE_PATH relativo ${PANDRIVEL_SCHEMAS_FONTE} ${arquivo})
    list(APPEND copias ${pasta}/Schemas/${relativo})
  endforeach()
  add_custom_command(OUTPUT ${copias}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PANDRIVEL_SCHEMAS_FONTE} ${pasta}/Schemas
    COMMAND ${CMAKE_COMMAND} -E touch ${copias}
    DEPENDS ${arquivos}
    COMMENT "Schemas oficiais em ${pasta}/Schemas" VERBATIM)
  add_custom_target(${alvo} ALL DEPENDS ${copias})
endfunction()
