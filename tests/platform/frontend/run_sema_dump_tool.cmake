# Runs qvfe-dump --sema on the analysis fixture (its import found through --import-path) and on a
# package that cannot load, and checks output and exit status.
execute_process(COMMAND ${TOOL} --sema --import-path deps shapes.qvo WORKING_DIRECTORY ${DIR}/sema
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(READ ${DIR}/sema/shapes.sema expected)
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "qvfe-dump --sema output differs (status ${rc}): ${err}")
endif()
execute_process(COMMAND ${TOOL} --sema shapes.qvo WORKING_DIRECTORY ${DIR}/sema
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR NOT err MATCHES "cannot find package 'geo.util'")
  message(FATAL_ERROR "qvfe-dump --sema without its import: status ${rc}, stdout '${out}', stderr '${err}'")
endif()
