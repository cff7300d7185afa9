# Runs qvfe-dump on the golden fixture and on a malformed one and checks output and exit status.
execute_process(COMMAND ${TOOL} all_constructs.qvo WORKING_DIRECTORY ${DIR}/golden
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(READ ${DIR}/golden/all_constructs.dump expected)
if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "qvfe-dump golden output differs (status ${rc}): ${err}")
endif()
execute_process(COMMAND ${TOOL} missing_brace.qvo WORKING_DIRECTORY ${DIR}/malformed
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
file(READ ${DIR}/malformed/missing_brace.err expected)
string(STRIP "${expected}" expected)
string(FIND "${err}" ": ${expected}" at)
if(NOT rc EQUAL 1 OR NOT out STREQUAL "" OR at EQUAL -1 OR NOT err MATCHES "error")
  message(FATAL_ERROR "qvfe-dump on a malformed file: status ${rc}, stdout '${out}', stderr '${err}'")
endif()
execute_process(COMMAND ${TOOL} no_such_file.qvo WORKING_DIRECTORY ${DIR}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT err MATCHES "cannot read interface file 'no_such_file.qvo'")
  message(FATAL_ERROR "qvfe-dump on a missing file: status ${rc}, stderr '${err}'")
endif()
