// Unit-local intrinsic-function tables of the intermediate representation: one text per
// intrinsic name, and eight maps from a name to its intrinsic number. Nothing in the checker reads them.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

namespace Quorvel {

// Pairs the names of intrinsic functions with numbers. The texts are defined first, an array then
// collects their addresses, and the maps copy the texts as keys, so within a source file the texts
// must stay above the maps that use them. The maps overlap in places, but a name found in two of
// them has the same number in both, and no number is given to two names. Everything has internal
// linkage: each including source file builds its own set, and addresses from the array differ
// between source files.
static const std::string LETTER_A = "a";

} // namespace Quorvel

namespace Quorvel::QHIR {

// Number of an intrinsic function.
using IntrinsicKind = std::uint16_t;

// From here to IS_SUBTYPE_TYPES_NAME the texts follow the row order of CORE_INTRINSIC_FUNCS. An
// identifier is the text in capitals with _NAME added, so the suffix is not part of the text. The
// text itself is the lookup key and is compared with its case, so changing a letter changes which
// name a lookup finds.
static const std::string SIZE_OF_TYPE_NAME = "sizeOfType";
static const std::string ALIGN_OF_TYPE_NAME = "alignOfType";
static const std::string ACQUIRE_RAW_DATA_NAME = "acquireRawData";
static const std::string RELEASE_RAW_DATA_NAME = "releaseRawData";
static const std::string INTRINSIC_BUILT_IN_COPY_TO_NAME = "intrinsicBuiltInCopyTo";
// The whole-array texts map to 8 through 14 in the order written. Checked and unchecked access are
// separate names with separate numbers, such as "arrayGet" at 8 and "arrayGetUnchecked" at 10, so
// one cannot stand in for the other in a lookup.
static const std::string ARRAY_GET_NAME = "arrayGet";
static const std::string ARRAY_SET_NAME = "arraySet";
static const std::string ARRAY_GET_UNCHECKED_NAME = "arrayGetUnchecked";
static const std::string ARRAY_GET_REF_UNCHECKED_NAME = "arrayGetRefUnchecked";
static const std::string ARRAY_SET_UNCHECKED_NAME = "arraySetUnchecked";
static const std::string ARRAY_SIZE_NAME = "arraySize";
static const std::string ARRAY_CLONE_NAME = "arrayClone";
// The slice texts take 15 through 23, following on from the array ones.
static const std::string ARRAY_SLICE_INIT_NAME = "arraySliceInit";
static const std::string ARRAY_SLICE_NAME = "arraySlice";
static const std::string RAW_ARRAY_OF_ARRAY_SLICE_NAME = "rawArrayOfArraySlice";
static const std::string START_OF_ARRAY_SLICE_NAME = "startOfArraySlice";
static const std::string SIZE_OF_ARRAY_SLICE_NAME = "sizeOfArraySlice";
// The order here differs from the numbers: get is 20 and its unchecked form 21, set is 22 and its
// unchecked form 23. Here both plain forms come first, so a number must not be worked out from the
// position in this list.
static const std::string ARRAY_SLICE_GET_NAME = "arraySliceGet";
static const std::string ARRAY_SLICE_SET_NAME = "arraySliceSet";
static const std::string ARRAY_SLICE_GET_UNCHECKED_NAME = "arraySliceGetUnchecked";
static const std::string ARRAY_SLICE_SET_UNCHECKED_NAME = "arraySliceSetUnchecked";
// This text and the next have 104 and 105, directly after the last overflow number, 103, although
// they belong to the core map.
static const std::string VECTOR_COMPARE32_NAME = "vectorCompare32";
static const std::string VECTOR_INDEX_BYTE32_NAME = "vectorIndexByte32";
// Numbering returns to the low range: this text and the next three have 24 to 27, right after the
// slice numbers.
static const std::string FILL_IN_STACK_TRACE_NAME = "fillInStackTrace";
static const std::string DECODE_STACK_TRACE_NAME = "decodeStackTrace";
static const std::string DUMP_CURRENT_THREAD_INFO_NAME = "dumpCurrentThreadInfo";
static const std::string DUMP_ALL_THREADS_INFO_NAME = "dumpAllThreadsInfo";
// The pointer texts have gaps between their numbers: 30 here, then 33, 34 and 35, and 37 for
// "convertCStr2Ptr". No map in this header uses the numbers in between.
static const std::string GET_POINTER_ADDRESS_NAME = "getPointerAddress";
static const std::string READ_POINTER_NAME = "readPointer";
static const std::string WRITE_POINTER_NAME = "writePointer";
static const std::string ADD_POINTER_NAME = "addPointer";
// The digit stays attached to the word before it, so "convertCStr2Ptr" gives CONVERT_C_STR2_PTR.
// The same happens with "intrinsicExp2" and "intrinsicLog10" below.
static const std::string CONVERT_C_STR2_PTR_NAME = "convertCStr2Ptr";
// Has 355, the number after the last one of the math map, though its row is in the core map.
static const std::string BIT_CAST_NAME = "bitCast";
// Three thread-object texts stand between this one and the other future texts. By number the
// groups are separate: futures have 61 to 64 and thread objects 65 to 67.
static const std::string FUTURE_INIT_NAME = "futureInit";
static const std::string IS_THREAD_OBJECT_INITED_NAME = "isThreadObjectInited";
static const std::string GET_THREAD_OBJECT_NAME = "getThreadObject";
static const std::string SET_THREAD_OBJECT_NAME = "setThreadObject";
static const std::string FUTURE_IS_COMPLETE_NAME = "futureIsComplete";
static const std::string FUTURE_WAIT_NAME = "futureWait";
static const std::string FUTURE_NOTIFY_ALL_NAME = "futureNotifyAll";
// This text and the raw-array one have 40 and 41 in the core map. The related "intrinsicRefEqFunc"
// has 42 but is listed in RUNTIME_INTRINSIC_FUNCS, so a search of the core map alone does not find
// it.
static const std::string INTRINSIC_REF_EQ_NAME = "intrinsicRefEq";
static const std::string INTRINSIC_REF_EQ_RAW_ARRAY_NAME = "intrinsicRefEqRawArray";
static const std::string ZERO_VALUE_NAME = "zeroValue";
// The text is "sourceFile": despite how the identifier reads, this is the name of an intrinsic and
// not the name of a file. The same goes for SOURCE_LINE_NAME.
static const std::string SOURCE_FILE_NAME = "sourceFile";
static const std::string SOURCE_LINE_NAME = "sourceLine";
// Reference types and array types have a name each, at 201 and 202.
static const std::string IDENTITY_HASH_CODE_FOR_REF_TYPE_NAME = "identityHashCodeForRefType";
static const std::string IDENTITY_HASH_CODE_FOR_ARRAY_TYPE_NAME = "identityHashCodeForArrayType";
// From here to STRCASECMP_NAME the texts are spelled exactly like C library functions, underscores
// included, and take 245 to 253 in this order. The constants hold just the spelling; defining them
// neither declares nor calls the functions.
static const std::string STRLEN_NAME = "strlen";
static const std::string MEMCPY_S_NAME = "memcpy_s";
static const std::string MEMSET_S_NAME = "memset_s";
static const std::string FREE_NAME = "free";
static const std::string MALLOC_NAME = "malloc";
static const std::string STRCMP_NAME = "strcmp";
static const std::string MEMCMP_NAME = "memcmp";
static const std::string STRNCMP_NAME = "strncmp";
static const std::string STRCASECMP_NAME = "strcasecmp";
// This text and the next three are keys in both the core and the sync map, with equal numbers:
// load 203, store 204, fetchAdd 207 and compareAndSwap 206. A new number for one of them has to be
// entered in both maps.
static const std::string LOAD_NAME = "load";
static const std::string STORE_NAME = "store";
static const std::string FETCH_ADD_NAME = "fetchAdd";
static const std::string COMPARE_AND_SWAP_NAME = "compareAndSwap";
// Has 198, one below "sourceFile" at 199, although it is written after the atomic texts.
static const std::string INTRINSIC_SLEEP_NAME = "intrinsicSleep";
// This text and the next have 359 and 360. They are the last core names with a constant; the core
// map's final key, "exclusiveScopeImpl", is written there as a literal.
static const std::string GET_TYPE_FOR_TYPE_PARAMETER_NAME = "getTypeForTypeParameter";
static const std::string IS_SUBTYPE_TYPES_NAME = "isSubtypeTypes";
// First of four families of nine texts, each in the order add, sub, mul, div, mod, pow, inc, dec,
// neg. The numbers of the overflow map rest on that order, so a new operation would have to be
// placed in all four families alike. The checked family has 68 to 76.
static const std::string CHECKED_ADD_NAME = "checkedAdd";
static const std::string CHECKED_SUB_NAME = "checkedSub";
static const std::string CHECKED_MUL_NAME = "checkedMul";
static const std::string CHECKED_DIV_NAME = "checkedDiv";
static const std::string CHECKED_MOD_NAME = "checkedMod";
static const std::string CHECKED_POW_NAME = "checkedPow";
static const std::string CHECKED_INC_NAME = "checkedInc";
static const std::string CHECKED_DEC_NAME = "checkedDec";
static const std::string CHECKED_NEG_NAME = "checkedNeg";
// The throwing family repeats the nine operations at 77 to 85, so each number is 9 above its
// checked counterpart: "checkedMul" is 70 and "throwingMul" 79.
static const std::string THROWING_ADD_NAME = "throwingAdd";
static const std::string THROWING_SUB_NAME = "throwingSub";
static const std::string THROWING_MUL_NAME = "throwingMul";
static const std::string THROWING_DIV_NAME = "throwingDiv";
static const std::string THROWING_MOD_NAME = "throwingMod";
static const std::string THROWING_POW_NAME = "throwingPow";
static const std::string THROWING_INC_NAME = "throwingInc";
static const std::string THROWING_DEC_NAME = "throwingDec";
static const std::string THROWING_NEG_NAME = "throwingNeg";
// The saturating family has 86 to 94, which is 18 above the checked one: "checkedPow" is 73 and
// "saturatingPow" 91.
static const std::string SATURATING_ADD_NAME = "saturatingAdd";
static const std::string SATURATING_SUB_NAME = "saturatingSub";
static const std::string SATURATING_MUL_NAME = "saturatingMul";
static const std::string SATURATING_DIV_NAME = "saturatingDiv";
static const std::string SATURATING_MOD_NAME = "saturatingMod";
static const std::string SATURATING_POW_NAME = "saturatingPow";
static const std::string SATURATING_INC_NAME = "saturatingInc";
static const std::string SATURATING_DEC_NAME = "saturatingDec";
static const std::string SATURATING_NEG_NAME = "saturatingNeg";
// The wrapping family closes the block with 95 to 103, which is 27 above the checked one:
// "checkedNeg" is 76 and "wrappingNeg" 103.
static const std::string WRAPPING_ADD_NAME = "wrappingAdd";
static const std::string WRAPPING_SUB_NAME = "wrappingSub";
static const std::string WRAPPING_MUL_NAME = "wrappingMul";
static const std::string WRAPPING_DIV_NAME = "wrappingDiv";
static const std::string WRAPPING_MOD_NAME = "wrappingMod";
static const std::string WRAPPING_POW_NAME = "wrappingPow";
static const std::string WRAPPING_INC_NAME = "wrappingInc";
static const std::string WRAPPING_DEC_NAME = "wrappingDec";
static const std::string WRAPPING_NEG_NAME = "wrappingNeg";
// Start of the reflection texts, which run to GET_ENUM_CONSTRUCTOR_INFO_FROM_ANY_NAME in the row
// order of their map. Their numbers rise by one per text from 110, so a text inserted in the
// middle either breaks the run or moves the numbers after it. The nine type-kind questions take
// 110 to 118.
static const std::string IS_INTERFACE_NAME = "isInterface";
static const std::string IS_CLASS_NAME = "isClass";
static const std::string IS_PRIMITIVE_NAME = "isPrimitive";
static const std::string IS_STRUCT_NAME = "isStruct";
static const std::string IS_GENERIC_NAME = "isGeneric";
static const std::string IS_TUPLE_NAME = "isTuple";
static const std::string IS_FUNCTION_NAME = "isFunction";
static const std::string IS_ENUM_NAME = "isEnum";
static const std::string IS_BOX_NAME = "isBox";
// After the type-kind questions the run goes on with type lookups. Similar texts are separate
// keys: "getTypeTemplate" is 120 and "getTypeForAny" 124, while "getTypeForTypeParameter" belongs
// to the core map at 359.
static const std::string GET_OR_CREATE_TYPE_INFO_FOR_REFLECT_NAME = "getOrCreateTypeInfoForReflect";
static const std::string GET_TYPE_TEMPLATE_NAME = "getTypeTemplate";
static const std::string CHECK_METHOD_ACTUAL_ARGS_NAME = "checkMethodActualArgs";
static const std::string METHOD_ENTRY_POINT_IS_NULL_NAME = "methodEntryPointIsNull";
static const std::string IS_REFLECT_UNSUPPORTED_TYPE_NAME = "isReflectUnsupportedType";
static const std::string GET_TYPE_FOR_ANY_NAME = "getTypeForAny";
// When the text itself ends in "Name", the identifier ends in NAME_NAME: the first belongs to the
// text and the second is the suffix. Dropping one would suggest the different text
// "getTypeByMangled".
static const std::string GET_TYPE_BY_MANGLED_NAME_NAME = "getTypeByMangledName";
static const std::string GET_TYPE_NAME_NAME = "getTypeName";
static const std::string GET_TYPE_BY_QUALIFIED_NAME_NAME = "getTypeByQualifiedName";
// The length and the qualified name are separate intrinsics with neighbouring numbers, 128 and
// 129.
static const std::string GET_TYPE_QUALIFIED_NAME_LENGTH_NAME = "getTypeQualifiedNameLength";
static const std::string GET_TYPE_QUALIFIED_NAME_NAME = "getTypeQualifiedName";
static const std::string GET_NUM_OF_INTERFACE_NAME = "getNumOfInterface";
// Holds "getInterface", with no "Name" in it, since a single _NAME is just the suffix. Compare
// GET_METHOD_NAME_NAME, whose text is "getMethodName".
static const std::string GET_INTERFACE_NAME = "getInterface";
// Not to be confused with IS_SUBTYPE_TYPES_NAME: "isSubType" is 132 in the reflection map and
// "isSubtypeTypes" 360 in the core map. They also differ in the capital T.
static const std::string IS_SUB_TYPE_NAME = "isSubType";
static const std::string GET_TYPE_INFO_MODIFIER_NAME = "getTypeInfoModifier";
static const std::string GET_TYPE_INFO_ANNOTATIONS_NAME = "getTypeInfoAnnotations";
static const std::string GET_OBJ_CLASS_NAME = "getObjClass";
static const std::string GET_SUPER_TYPE_INFO_NAME = "getSuperTypeInfo";
static const std::string GET_TYPE_ARGS_NAME = "getTypeArgs";
// Counts and items come as pairs from here on, the plural "getNumOf" text followed by the singular
// one: 138 and 139 for instance methods, 140 and 141 for static methods. Instance and static
// members have separate names throughout this part.
static const std::string GET_NUM_OF_INSTANCE_METHOD_INFOS_NAME = "getNumOfInstanceMethodInfos";
static const std::string GET_INSTANCE_METHOD_INFO_NAME = "getInstanceMethodInfo";
static const std::string GET_NUM_OF_STATIC_METHOD_INFOS_NAME = "getNumOfStaticMethodInfos";
static const std::string GET_STATIC_METHOD_INFO_NAME = "getStaticMethodInfo";
static const std::string GET_METHOD_NAME_NAME = "getMethodName";
static const std::string GET_METHOD_RETURN_TYPE_NAME = "getMethodReturnType";
static const std::string GET_METHOD_MODIFIER_NAME = "getMethodModifier";
static const std::string GET_METHOD_ANNOTATIONS_NAME = "getMethodAnnotations";
// Four forms from two choices, instance or static and plain or generic, numbered 146 to 149. The
// generic pair follows the plain pair, so a generic form is 2 above its plain one.
static const std::string APPLY_QV_INSTANCE_METHOD_NAME = "applyQVInstanceMethod";
static const std::string APPLY_QV_STATIC_METHOD_NAME = "applyQVStaticMethod";
static const std::string APPLY_QV_GENERIC_INSTANCE_METHOD_NAME = "applyQVGenericInstanceMethod";
static const std::string APPLY_QV_GENERIC_STATIC_METHOD_NAME = "applyQVGenericStaticMethod";
// Actual and generic parameters are laid out differently from the methods above: both counts come
// first, at 150 and 151, then both item lookups, at 152 and 153.
static const std::string GET_NUM_OF_ACTUAL_PARAMETERS_NAME = "getNumOfActualParameters";
static const std::string GET_NUM_OF_GENERIC_PARAMETERS_NAME = "getNumOfGenericParameters";
static const std::string GET_ACTUAL_PARAMETER_INFO_NAME = "getActualParameterInfo";
static const std::string GET_GENERIC_PARAMETER_INFO_NAME = "getGenericParameterInfo";
static const std::string GET_NUM_OF_INSTANCE_FIELD_INFOS_NAME = "getNumOfInstanceFieldInfos";
static const std::string GET_INSTANCE_FIELD_INFO_NAME = "getInstanceFieldInfo";
static const std::string GET_NUM_OF_STATIC_FIELD_INFOS_NAME = "getNumOfStaticFieldInfos";
static const std::string GET_STATIC_FIELD_INFO_NAME = "getStaticFieldInfo";
// The field texts are not symmetric in order. The static name, type and annotations have 158 to
// 160 and the instance ones 161 to 163, but for the modifier the instance text comes first, at
// 164, and the static one follows at 165.
static const std::string GET_STATIC_FIELD_NAME_NAME = "getStaticFieldName";
static const std::string GET_STATIC_FIELD_TYPE_NAME = "getStaticFieldType";
static const std::string GET_STATIC_FIELD_ANNOTATIONS_NAME = "getStaticFieldAnnotations";
static const std::string GET_INSTANCE_FIELD_NAME_NAME = "getInstanceFieldName";
static const std::string GET_INSTANCE_FIELD_TYPE_NAME = "getInstanceFieldType";
static const std::string GET_INSTANCE_FIELD_ANNOTATIONS_NAME = "getInstanceFieldAnnotations";
static const std::string GET_INSTANCE_FIELD_MODIFIER_NAME = "getInstanceFieldModifier";
static const std::string GET_STATIC_FIELD_MODIFIER_NAME = "getStaticFieldModifier";
// Reading and writing alternate, instance before static: 166 gets and 167 sets an instance field,
// 168 gets and 169 sets a static one.
static const std::string GET_INSTANCE_FIELD_VALUE_NAME = "getInstanceFieldValue";
static const std::string SET_INSTANCE_FIELD_VALUE_NAME = "setInstanceFieldValue";
static const std::string GET_STATIC_FIELD_VALUE_NAME = "getStaticFieldValue";
static const std::string SET_STATIC_FIELD_VALUE_NAME = "setStaticFieldValue";
static const std::string GET_FIELD_DECLARING_TYPE_NAME = "getFieldDeclaringType";
// The parameter texts have 171 to 174. GET_PARAMETER_NAME_NAME carries the double suffix because
// its text is "getParameterName".
static const std::string GET_PARAMETER_INDEX_NAME = "getParameterIndex";
static const std::string GET_PARAMETER_NAME_NAME = "getParameterName";
static const std::string GET_PARAMETER_TYPE_NAME = "getParameterType";
static const std::string GET_PARAMETER_ANNOTATIONS_NAME = "getParameterAnnotations";
// The package texts start here at 175 and run to "getSubPackages" at 186. Global methods and
// global fields again have a count followed by an item lookup, at 179 and 180 and at 181 and 182.
static const std::string GET_RELATED_PACKAGE_INFO_NAME = "getRelatedPackageInfo";
static const std::string GET_PACKAGE_NAME_NAME = "getPackageName";
static const std::string GET_PACKAGE_NUM_OF_TYPE_INFOS_NAME = "getPackageNumOfTypeInfos";
static const std::string GET_PACKAGE_TYPE_INFO_NAME = "getPackageTypeInfo";
static const std::string GET_PACKAGE_NUM_OF_GLOBAL_METHOD_INFOS_NAME = "getPackageNumOfGlobalMethodInfos";
static const std::string GET_PACKAGE_GLOBAL_METHOD_INFO_NAME = "getPackageGlobalMethodInfo";
static const std::string GET_PACKAGE_NUM_OF_GLOBAL_FIELD_INFOS_NAME = "getPackageNumOfGlobalFieldInfos";
static const std::string GET_PACKAGE_GLOBAL_FIELD_INFO_NAME = "getPackageGlobalFieldInfo";
static const std::string LOAD_PACKAGE_NAME = "loadPackage";
static const std::string GET_PACKAGE_BY_QUALIFIED_NAME_NAME = "getPackageByQualifiedName";
static const std::string GET_PACKAGE_VERSION_NAME = "getPackageVersion";
static const std::string GET_SUB_PACKAGES_NAME = "getSubPackages";
// The last reflection texts, 187 to 196, again mostly pair a count with a lookup.
// "newAndInitEnumTupleObject" at 189 and "getAssociatedValues" at 190 stand without a count.
static const std::string GET_NUM_OF_FIELD_TYPES_NAME = "getNumOfFieldTypes";
static const std::string GET_FIELD_TYPES_NAME = "getFieldTypes";
static const std::string NEW_AND_INIT_ENUM_TUPLE_OBJECT_NAME = "newAndInitEnumTupleObject";
static const std::string GET_ASSOCIATED_VALUES_NAME = "getAssociatedValues";
static const std::string GET_NUM_OF_FUNCTION_SIGNATURE_TYPES_NAME = "getNumOfFunctionSignatureTypes";
static const std::string GET_FUNCTION_SIGNATURE_TYPES_NAME = "getFunctionSignatureTypes";
static const std::string GET_NUM_OF_ENUM_CONSTRUCTOR_INFOS_NAME = "getNumOfEnumConstructorInfos";
static const std::string GET_ENUM_CONSTRUCTOR_INFO_NAME = "getEnumConstructorInfo";
static const std::string GET_ENUM_CONSTRUCTOR_NAME_NAME = "getEnumConstructorName";
static const std::string GET_ENUM_CONSTRUCTOR_INFO_FROM_ANY_NAME = "getEnumConstructorInfoFromAny";
// These four texts begin with a capital letter, unlike the ones above, and lookups depend on it:
// "crossAccessBarrier" would not be found. Each is a key in both the interop and the runtime map,
// with 225 to 228 in either, so a change of number has to be made twice.
static const std::string CROSS_ACCESS_BARRIER_NAME = "CrossAccessBarrier";
static const std::string CREATE_EXPORT_HANDLE_NAME = "CreateExportHandle";
static const std::string GET_EXPORTED_REF_NAME = "GetExportedRef";
static const std::string REMOVE_EXPORTED_REF_NAME = "RemoveExportedRef";
// The remaining texts of the sync map. Load, store, fetchAdd and compareAndSwap are not defined
// again, because the constants from the core part serve for both maps. That is why "swap" is 205
// and "fetchSub" 208: the shared names fill the places around them.
static const std::string SWAP_NAME = "swap";
static const std::string FETCH_SUB_NAME = "fetchSub";
static const std::string FETCH_AND_NAME = "fetchAnd";
static const std::string FETCH_OR_NAME = "fetchOr";
static const std::string FETCH_XOR_NAME = "fetchXor";
// Mutex texts have 212 to 216. "mutexCheckStatus" stands between try-lock and unlock, both here
// and by number.
static const std::string MUTEX_INIT_NAME = "mutexInit";
static const std::string MUTEX_LOCK_NAME = "mutexLock";
static const std::string MUTEX_TRY_LOCK_NAME = "mutexTryLock";
static const std::string MUTEX_CHECK_STATUS_NAME = "mutexCheckStatus";
static const std::string MUTEX_UNLOCK_NAME = "mutexUnlock";
// The wait queue has just this init text, at 217, directly before the monitor texts at 218 to 221.
static const std::string WAIT_QUEUE_INIT_NAME = "waitQueueInit";
static const std::string MONITOR_INIT_NAME = "monitorInit";
static const std::string MONITOR_WAIT_NAME = "monitorWait";
static const std::string MONITOR_NOTIFY_NAME = "monitorNotify";
static const std::string MONITOR_NOTIFY_ALL_NAME = "monitorNotifyAll";
// The multi-condition monitor has wait, notify and notify-all texts, at 222 to 224, which end the
// sync map; no init text for it is defined here.
static const std::string MULTI_CONDITION_MONITOR_WAIT_NAME = "multiConditionMonitorWait";
static const std::string MULTI_CONDITION_MONITOR_NOTIFY_NAME = "multiConditionMonitorNotify";
static const std::string MULTI_CONDITION_MONITOR_NOTIFY_ALL_NAME = "multiConditionMonitorNotifyAll";
// Runtime texts: from here to GET_NATIVE_THREAD_NUMBER_NAME the numbers rise from 44 to 58 in the
// order written. The letters GC and CPU stay in capitals in the texts, as in "invokeGC", and a
// lookup has to match that.
static const std::string INVOKE_GC_NAME = "invokeGC";
static const std::string SET_QV_GC_THRESHOLD_NAME = "setQvGCThreshold";
static const std::string DUMP_QV_HEAP_DATA_NAME = "dumpQvHeapData";
static const std::string GET_QV_GC_COUNT_NAME = "getQvGCCount";
static const std::string GET_QV_GC_TIME_NAME = "getQvGCTime";
static const std::string GET_QV_GC_FREED_SIZE_NAME = "getQvGCFreedSize";
static const std::string START_QV_CPU_PROFILING_NAME = "startQvCPUProfiling";
static const std::string STOP_QV_CPU_PROFILING_NAME = "stopQvCPUProfiling";
static const std::string BLACK_BOX_NAME = "blackBox";
// Three heap sizes follow with a number each: the maximum at 53, the allocated size at 54 and the
// real size at 55. The thread counts come next, at 56 to 58.
static const std::string GET_MAX_QV_HEAP_SIZE_NAME = "getMaxQvHeapSize";
static const std::string GET_ALLOCATED_QV_HEAP_SIZE_NAME = "getAllocatedQvHeapSize";
static const std::string GET_REAL_HEAP_SIZE_NAME = "getRealHeapSize";
static const std::string GET_THREAD_NUMBER_NAME = "getThreadNumber";
static const std::string GET_BLOCKING_THREAD_NUMBER_NAME = "getBlockingThreadNumber";
static const std::string GET_NATIVE_THREAD_NUMBER_NAME = "getNativeThreadNumber";
// Has 42, next to the two other "intrinsicRefEq" texts at 40 and 41, but its row is the last one
// of the runtime map, outside the ascending order there.
static const std::string INTRINSIC_REF_EQ_FUNC_NAME = "intrinsicRefEqFunc";
// The math texts have 339 to 354 in the order written. All begin with "intrinsic", so a plain
// "sin" or "sqrt" is not a key. "intrinsicAbs" and "intrinsicFabs" are separate entries, and so
// are "intrinsicPow" and "intrinsicPowi".
static const std::string INTRINSIC_ABS_NAME = "intrinsicAbs";
static const std::string INTRINSIC_FABS_NAME = "intrinsicFabs";
static const std::string INTRINSIC_FLOOR_NAME = "intrinsicFloor";
static const std::string INTRINSIC_CEIL_NAME = "intrinsicCeil";
static const std::string INTRINSIC_TRUNC_NAME = "intrinsicTrunc";
static const std::string INTRINSIC_SIN_NAME = "intrinsicSin";
static const std::string INTRINSIC_COS_NAME = "intrinsicCos";
static const std::string INTRINSIC_EXP_NAME = "intrinsicExp";
static const std::string INTRINSIC_EXP2_NAME = "intrinsicExp2";
static const std::string INTRINSIC_LOG_NAME = "intrinsicLog";
static const std::string INTRINSIC_LOG2_NAME = "intrinsicLog2";
static const std::string INTRINSIC_LOG10_NAME = "intrinsicLog10";
static const std::string INTRINSIC_SQRT_NAME = "intrinsicSqrt";
static const std::string INTRINSIC_ROUND_NAME = "intrinsicRound";
static const std::string INTRINSIC_POW_NAME = "intrinsicPow";
static const std::string INTRINSIC_POWI_NAME = "intrinsicPowi";
// From here to the end of the list the constants are not used as keys in any of the eight maps;
// they appear just in the pointer array. Code that goes through the array therefore meets texts
// for which a lookup in the maps by constant finds nothing.
static const std::string QV_CORE_CAN_USE_SIMD_NAME = "QV_CORE_CanUseSIMD";
static const std::string QV_TLS_DYN_SET_SESSION_CALLBACK_NAME = "QV_TLS_DYN_SetSessionCallback";
static const std::string QV_TLS_DYN_SSL_INIT_NAME = "QV_TLS_DYN_SslInit";
static const std::string VARRAY_SET_NAME = "varraySet";
static const std::string VARRAY_GET_NAME = "varrayGet";
// The underscores are part of the text: these two begin with one, while "_Pointer_Init_" and
// "_CString_Init_" below begin and end with one.
static const std::string UNSAFE_BEGIN_NAME = "_unsafe_begin";
static const std::string UNSAFE_END_NAME = "_unsafe_end";
static const std::string POINTER_INIT_NAME = "_Pointer_Init_";
static const std::string C_STRING_INIT_NAME = "_CString_Init_";
// The QV_AST texts mix underscores and capitals, so unlike most names above the identifier keeps
// the text's own underscores: "QV_AST_ParseExpr" becomes QV_AST_PARSE_EXPR plus the suffix.
static const std::string QV_AST_LEX_NAME = "QV_AST_Lex";
static const std::string QV_AST_PARSE_EXPR_NAME = "QV_AST_ParseExpr";
static const std::string QV_AST_PARSE_DECL_NAME = "QV_AST_ParseDecl";
static const std::string QV_AST_PARSE_PROP_MEMBER_DECL_NAME = "QV_AST_ParsePropMemberDecl";
static const std::string QV_AST_PARSE_PRIMARY_CONSTRUCTOR_NAME = "QV_AST_ParsePrimaryConstructor";
static const std::string QV_AST_PARSE_PATTERN_NAME = "QV_AST_ParsePattern";
static const std::string QV_AST_PARSE_TYPE_NAME = "QV_AST_ParseType";
static const std::string QV_AST_PARSE_TOP_LEVEL_NAME = "QV_AST_ParseTopLevel";
// The QV_ texts from here to QV_CHECK_ADD_SPACE_NAME lack the AST part; "QV_AST_DiagReport" after
// them has it again.
static const std::string QV_CHECK_PARENT_CONTEXT_NAME = "QV_CheckParentContext";
static const std::string QV_SET_ITEM_INFO_NAME = "QV_SetItemInfo";
static const std::string QV_GET_CHILD_MESSAGES_NAME = "QV_GetChildMessages";
static const std::string QV_CHECK_ADD_SPACE_NAME = "QV_CheckAddSpace";
static const std::string QV_AST_DIAG_REPORT_NAME = "QV_AST_DiagReport";
static const std::string GET_JS_LAMBDA_ADDR_NAME = "GetJSLambdaAddr";

// Every intrinsic-name text, in the order they are built.
static const std::string* const INTRINSIC_NAME_TEXTS[] = {
    &SIZE_OF_TYPE_NAME,
    &ALIGN_OF_TYPE_NAME,
    &ACQUIRE_RAW_DATA_NAME,
    &RELEASE_RAW_DATA_NAME,
    &INTRINSIC_BUILT_IN_COPY_TO_NAME,
    &ARRAY_GET_NAME,
    &ARRAY_SET_NAME,
    &ARRAY_GET_UNCHECKED_NAME,
    &ARRAY_GET_REF_UNCHECKED_NAME,
    &ARRAY_SET_UNCHECKED_NAME,
    &ARRAY_SIZE_NAME,
    &ARRAY_CLONE_NAME,
    &ARRAY_SLICE_INIT_NAME,
    &ARRAY_SLICE_NAME,
    &RAW_ARRAY_OF_ARRAY_SLICE_NAME,
    &START_OF_ARRAY_SLICE_NAME,
    &SIZE_OF_ARRAY_SLICE_NAME,
    &ARRAY_SLICE_GET_NAME,
    &ARRAY_SLICE_SET_NAME,
    &ARRAY_SLICE_GET_UNCHECKED_NAME,
    &ARRAY_SLICE_SET_UNCHECKED_NAME,
    &VECTOR_COMPARE32_NAME,
    &VECTOR_INDEX_BYTE32_NAME,
    &FILL_IN_STACK_TRACE_NAME,
    &DECODE_STACK_TRACE_NAME,
    &DUMP_CURRENT_THREAD_INFO_NAME,
    &DUMP_ALL_THREADS_INFO_NAME,
    &GET_POINTER_ADDRESS_NAME,
    &READ_POINTER_NAME,
    &WRITE_POINTER_NAME,
    &ADD_POINTER_NAME,
    &CONVERT_C_STR2_PTR_NAME,
    &BIT_CAST_NAME,
    &FUTURE_INIT_NAME,
    &IS_THREAD_OBJECT_INITED_NAME,
    &GET_THREAD_OBJECT_NAME,
    &SET_THREAD_OBJECT_NAME,
    &FUTURE_IS_COMPLETE_NAME,
    &FUTURE_WAIT_NAME,
    &FUTURE_NOTIFY_ALL_NAME,
    &INTRINSIC_REF_EQ_NAME,
    &INTRINSIC_REF_EQ_RAW_ARRAY_NAME,
    &ZERO_VALUE_NAME,
    &SOURCE_FILE_NAME,
    &SOURCE_LINE_NAME,
    &IDENTITY_HASH_CODE_FOR_REF_TYPE_NAME,
    &IDENTITY_HASH_CODE_FOR_ARRAY_TYPE_NAME,
    &STRLEN_NAME,
    &MEMCPY_S_NAME,
    &MEMSET_S_NAME,
    &FREE_NAME,
    &MALLOC_NAME,
    &STRCMP_NAME,
    &MEMCMP_NAME,
    &STRNCMP_NAME,
    &STRCASECMP_NAME,
    &LOAD_NAME,
    &STORE_NAME,
    &FETCH_ADD_NAME,
    &COMPARE_AND_SWAP_NAME,
    &INTRINSIC_SLEEP_NAME,
    &GET_TYPE_FOR_TYPE_PARAMETER_NAME,
    &IS_SUBTYPE_TYPES_NAME,
    &CHECKED_ADD_NAME,
    &CHECKED_SUB_NAME,
    &CHECKED_MUL_NAME,
    &CHECKED_DIV_NAME,
    &CHECKED_MOD_NAME,
    &CHECKED_POW_NAME,
    &CHECKED_INC_NAME,
    &CHECKED_DEC_NAME,
    &CHECKED_NEG_NAME,
    &THROWING_ADD_NAME,
    &THROWING_SUB_NAME,
    &THROWING_MUL_NAME,
    &THROWING_DIV_NAME,
    &THROWING_MOD_NAME,
    &THROWING_POW_NAME,
    &THROWING_INC_NAME,
    &THROWING_DEC_NAME,
    &THROWING_NEG_NAME,
    &SATURATING_ADD_NAME,
    &SATURATING_SUB_NAME,
    &SATURATING_MUL_NAME,
    &SATURATING_DIV_NAME,
    &SATURATING_MOD_NAME,
    &SATURATING_POW_NAME,
    &SATURATING_INC_NAME,
    &SATURATING_DEC_NAME,
    &SATURATING_NEG_NAME,
    &WRAPPING_ADD_NAME,
    &WRAPPING_SUB_NAME,
    &WRAPPING_MUL_NAME,
    &WRAPPING_DIV_NAME,
    &WRAPPING_MOD_NAME,
    &WRAPPING_POW_NAME,
    &WRAPPING_INC_NAME,
    &WRAPPING_DEC_NAME,
    &WRAPPING_NEG_NAME,
    &IS_INTERFACE_NAME,
    &IS_CLASS_NAME,
    &IS_PRIMITIVE_NAME,
    &IS_STRUCT_NAME,
    &IS_GENERIC_NAME,
    &IS_TUPLE_NAME,
    &IS_FUNCTION_NAME,
    &IS_ENUM_NAME,
    &IS_BOX_NAME,
    &GET_OR_CREATE_TYPE_INFO_FOR_REFLECT_NAME,
    &GET_TYPE_TEMPLATE_NAME,
    &CHECK_METHOD_ACTUAL_ARGS_NAME,
    &METHOD_ENTRY_POINT_IS_NULL_NAME,
    &IS_REFLECT_UNSUPPORTED_TYPE_NAME,
    &GET_TYPE_FOR_ANY_NAME,
    &GET_TYPE_BY_MANGLED_NAME_NAME,
    &GET_TYPE_NAME_NAME,
    &GET_TYPE_BY_QUALIFIED_NAME_NAME,
    &GET_TYPE_QUALIFIED_NAME_LENGTH_NAME,
    &GET_TYPE_QUALIFIED_NAME_NAME,
    &GET_NUM_OF_INTERFACE_NAME,
    &GET_INTERFACE_NAME,
    &IS_SUB_TYPE_NAME,
    &GET_TYPE_INFO_MODIFIER_NAME,
    &GET_TYPE_INFO_ANNOTATIONS_NAME,
    &GET_OBJ_CLASS_NAME,
    &GET_SUPER_TYPE_INFO_NAME,
    &GET_TYPE_ARGS_NAME,
    &GET_NUM_OF_INSTANCE_METHOD_INFOS_NAME,
    &GET_INSTANCE_METHOD_INFO_NAME,
    &GET_NUM_OF_STATIC_METHOD_INFOS_NAME,
    &GET_STATIC_METHOD_INFO_NAME,
    &GET_METHOD_NAME_NAME,
    &GET_METHOD_RETURN_TYPE_NAME,
    &GET_METHOD_MODIFIER_NAME,
    &GET_METHOD_ANNOTATIONS_NAME,
    &APPLY_QV_INSTANCE_METHOD_NAME,
    &APPLY_QV_STATIC_METHOD_NAME,
    &APPLY_QV_GENERIC_INSTANCE_METHOD_NAME,
    &APPLY_QV_GENERIC_STATIC_METHOD_NAME,
    &GET_NUM_OF_ACTUAL_PARAMETERS_NAME,
    &GET_NUM_OF_GENERIC_PARAMETERS_NAME,
    &GET_ACTUAL_PARAMETER_INFO_NAME,
    &GET_GENERIC_PARAMETER_INFO_NAME,
    &GET_NUM_OF_INSTANCE_FIELD_INFOS_NAME,
    &GET_INSTANCE_FIELD_INFO_NAME,
    &GET_NUM_OF_STATIC_FIELD_INFOS_NAME,
    &GET_STATIC_FIELD_INFO_NAME,
    &GET_STATIC_FIELD_NAME_NAME,
    &GET_STATIC_FIELD_TYPE_NAME,
    &GET_STATIC_FIELD_ANNOTATIONS_NAME,
    &GET_INSTANCE_FIELD_NAME_NAME,
    &GET_INSTANCE_FIELD_TYPE_NAME,
    &GET_INSTANCE_FIELD_ANNOTATIONS_NAME,
    &GET_INSTANCE_FIELD_MODIFIER_NAME,
    &GET_STATIC_FIELD_MODIFIER_NAME,
    &GET_INSTANCE_FIELD_VALUE_NAME,
    &SET_INSTANCE_FIELD_VALUE_NAME,
    &GET_STATIC_FIELD_VALUE_NAME,
    &SET_STATIC_FIELD_VALUE_NAME,
    &GET_FIELD_DECLARING_TYPE_NAME,
    &GET_PARAMETER_INDEX_NAME,
    &GET_PARAMETER_NAME_NAME,
    &GET_PARAMETER_TYPE_NAME,
    &GET_PARAMETER_ANNOTATIONS_NAME,
    &GET_RELATED_PACKAGE_INFO_NAME,
    &GET_PACKAGE_NAME_NAME,
    &GET_PACKAGE_NUM_OF_TYPE_INFOS_NAME,
    &GET_PACKAGE_TYPE_INFO_NAME,
    &GET_PACKAGE_NUM_OF_GLOBAL_METHOD_INFOS_NAME,
    &GET_PACKAGE_GLOBAL_METHOD_INFO_NAME,
    &GET_PACKAGE_NUM_OF_GLOBAL_FIELD_INFOS_NAME,
    &GET_PACKAGE_GLOBAL_FIELD_INFO_NAME,
    &LOAD_PACKAGE_NAME,
    &GET_PACKAGE_BY_QUALIFIED_NAME_NAME,
    &GET_PACKAGE_VERSION_NAME,
    &GET_SUB_PACKAGES_NAME,
    &GET_NUM_OF_FIELD_TYPES_NAME,
    &GET_FIELD_TYPES_NAME,
    &NEW_AND_INIT_ENUM_TUPLE_OBJECT_NAME,
    &GET_ASSOCIATED_VALUES_NAME,
    &GET_NUM_OF_FUNCTION_SIGNATURE_TYPES_NAME,
    &GET_FUNCTION_SIGNATURE_TYPES_NAME,
    &GET_NUM_OF_ENUM_CONSTRUCTOR_INFOS_NAME,
    &GET_ENUM_CONSTRUCTOR_INFO_NAME,
    &GET_ENUM_CONSTRUCTOR_NAME_NAME,
    &GET_ENUM_CONSTRUCTOR_INFO_FROM_ANY_NAME,
    &CROSS_ACCESS_BARRIER_NAME,
    &CREATE_EXPORT_HANDLE_NAME,
    &GET_EXPORTED_REF_NAME,
    &REMOVE_EXPORTED_REF_NAME,
    &SWAP_NAME,
    &FETCH_SUB_NAME,
    &FETCH_AND_NAME,
    &FETCH_OR_NAME,
    &FETCH_XOR_NAME,
    &MUTEX_INIT_NAME,
    &MUTEX_LOCK_NAME,
    &MUTEX_TRY_LOCK_NAME,
    &MUTEX_CHECK_STATUS_NAME,
    &MUTEX_UNLOCK_NAME,
    &WAIT_QUEUE_INIT_NAME,
    &MONITOR_INIT_NAME,
    &MONITOR_WAIT_NAME,
    &MONITOR_NOTIFY_NAME,
    &MONITOR_NOTIFY_ALL_NAME,
    &MULTI_CONDITION_MONITOR_WAIT_NAME,
    &MULTI_CONDITION_MONITOR_NOTIFY_NAME,
    &MULTI_CONDITION_MONITOR_NOTIFY_ALL_NAME,
    &INVOKE_GC_NAME,
    &SET_QV_GC_THRESHOLD_NAME,
    &DUMP_QV_HEAP_DATA_NAME,
    &GET_QV_GC_COUNT_NAME,
    &GET_QV_GC_TIME_NAME,
    &GET_QV_GC_FREED_SIZE_NAME,
    &START_QV_CPU_PROFILING_NAME,
    &STOP_QV_CPU_PROFILING_NAME,
    &BLACK_BOX_NAME,
    &GET_MAX_QV_HEAP_SIZE_NAME,
    &GET_ALLOCATED_QV_HEAP_SIZE_NAME,
    &GET_REAL_HEAP_SIZE_NAME,
    &GET_THREAD_NUMBER_NAME,
    &GET_BLOCKING_THREAD_NUMBER_NAME,
    &GET_NATIVE_THREAD_NUMBER_NAME,
    &INTRINSIC_REF_EQ_FUNC_NAME,
    &INTRINSIC_ABS_NAME,
    &INTRINSIC_FABS_NAME,
    &INTRINSIC_FLOOR_NAME,
    &INTRINSIC_CEIL_NAME,
    &INTRINSIC_TRUNC_NAME,
    &INTRINSIC_SIN_NAME,
    &INTRINSIC_COS_NAME,
    &INTRINSIC_EXP_NAME,
    &INTRINSIC_EXP2_NAME,
    &INTRINSIC_LOG_NAME,
    &INTRINSIC_LOG2_NAME,
    &INTRINSIC_LOG10_NAME,
    &INTRINSIC_SQRT_NAME,
    &INTRINSIC_ROUND_NAME,
    &INTRINSIC_POW_NAME,
    &INTRINSIC_POWI_NAME,
    &QV_CORE_CAN_USE_SIMD_NAME,
    &QV_TLS_DYN_SET_SESSION_CALLBACK_NAME,
    &QV_TLS_DYN_SSL_INIT_NAME,
    &VARRAY_SET_NAME,
    &VARRAY_GET_NAME,
    &UNSAFE_BEGIN_NAME,
    &UNSAFE_END_NAME,
    &POINTER_INIT_NAME,
    &C_STRING_INIT_NAME,
    &QV_AST_LEX_NAME,
    &QV_AST_PARSE_EXPR_NAME,
    &QV_AST_PARSE_DECL_NAME,
    &QV_AST_PARSE_PROP_MEMBER_DECL_NAME,
    &QV_AST_PARSE_PRIMARY_CONSTRUCTOR_NAME,
    &QV_AST_PARSE_PATTERN_NAME,
    &QV_AST_PARSE_TYPE_NAME,
    &QV_AST_PARSE_TOP_LEVEL_NAME,
    &QV_CHECK_PARENT_CONTEXT_NAME,
    &QV_SET_ITEM_INFO_NAME,
    &QV_GET_CHILD_MESSAGES_NAME,
    &QV_CHECK_ADD_SPACE_NAME,
    &QV_AST_DIAG_REPORT_NAME,
    &GET_JS_LAMBDA_ADDR_NAME,
};

// Has 64 rows: the 63 constants from SIZE_OF_TYPE_NAME to IS_SUBTYPE_TYPES_NAME, and
// "exclusiveScopeImpl", which is written as a literal and so is missing from the pointer array.
// Numbers start at 3, so 0 is not a value in any of the maps. Rows are not sorted by number and
// the map is hashed, so their order has no effect on lookups. Values reach 361, which is why the
// number type needs more than 8 bits.
static const std::unordered_map<std::string, IntrinsicKind> CORE_INTRINSIC_FUNCS = {
    {SIZE_OF_TYPE_NAME, 3},
    {ALIGN_OF_TYPE_NAME, 4},
    {ACQUIRE_RAW_DATA_NAME, 5},
    {RELEASE_RAW_DATA_NAME, 6},
    {INTRINSIC_BUILT_IN_COPY_TO_NAME, 7},
    {ARRAY_GET_NAME, 8},
    {ARRAY_SET_NAME, 9},
    {ARRAY_GET_UNCHECKED_NAME, 10},
    {ARRAY_GET_REF_UNCHECKED_NAME, 11},
    {ARRAY_SET_UNCHECKED_NAME, 12},
    {ARRAY_SIZE_NAME, 13},
    {ARRAY_CLONE_NAME, 14},
    {ARRAY_SLICE_INIT_NAME, 15},
    {ARRAY_SLICE_NAME, 16},
    {RAW_ARRAY_OF_ARRAY_SLICE_NAME, 17},
    {START_OF_ARRAY_SLICE_NAME, 18},
    {SIZE_OF_ARRAY_SLICE_NAME, 19},
    {ARRAY_SLICE_GET_NAME, 20},
    {ARRAY_SLICE_SET_NAME, 22},
    {ARRAY_SLICE_GET_UNCHECKED_NAME, 21},
    {ARRAY_SLICE_SET_UNCHECKED_NAME, 23},
    {VECTOR_COMPARE32_NAME, 104},
    {VECTOR_INDEX_BYTE32_NAME, 105},
    {FILL_IN_STACK_TRACE_NAME, 24},
    {DECODE_STACK_TRACE_NAME, 25},
    {DUMP_CURRENT_THREAD_INFO_NAME, 26},
    {DUMP_ALL_THREADS_INFO_NAME, 27},
    {GET_POINTER_ADDRESS_NAME, 30},
    {READ_POINTER_NAME, 33},
    {WRITE_POINTER_NAME, 34},
    {ADD_POINTER_NAME, 35},
    {CONVERT_C_STR2_PTR_NAME, 37},
    {BIT_CAST_NAME, 355},
    {FUTURE_INIT_NAME, 61},
    {IS_THREAD_OBJECT_INITED_NAME, 65},
    {GET_THREAD_OBJECT_NAME, 66},
    {SET_THREAD_OBJECT_NAME, 67},
    {FUTURE_IS_COMPLETE_NAME, 62},
    {FUTURE_WAIT_NAME, 63},
    {FUTURE_NOTIFY_ALL_NAME, 64},
    {INTRINSIC_REF_EQ_NAME, 40},
    {INTRINSIC_REF_EQ_RAW_ARRAY_NAME, 41},
    {ZERO_VALUE_NAME, 43},
    {SOURCE_FILE_NAME, 199},
    {SOURCE_LINE_NAME, 200},
    {IDENTITY_HASH_CODE_FOR_REF_TYPE_NAME, 201},
    {IDENTITY_HASH_CODE_FOR_ARRAY_TYPE_NAME, 202},
    {STRLEN_NAME, 245},
    {MEMCPY_S_NAME, 246},
    {MEMSET_S_NAME, 247},
    {FREE_NAME, 248},
    {MALLOC_NAME, 249},
    {STRCMP_NAME, 250},
    {MEMCMP_NAME, 251},
    {STRNCMP_NAME, 252},
    {STRCASECMP_NAME, 253},
    {LOAD_NAME, 203},
    {STORE_NAME, 204},
    {FETCH_ADD_NAME, 207},
    {COMPARE_AND_SWAP_NAME, 206},
    {INTRINSIC_SLEEP_NAME, 198},
    {GET_TYPE_FOR_TYPE_PARAMETER_NAME, 359},
    {IS_SUBTYPE_TYPES_NAME, 360},
    {"exclusiveScopeImpl", 361},
};

// A number follows from family and operation: 68 plus 9 for each family before it plus the
// operation's place counted from 0. "saturatingMod" is in the third family and fifth in the order,
// so 68 + 18 + 4 gives 90. The 36 rows fill 68 to 103 without a gap, so a further operation cannot
// be added within the block without moving other numbers.
static const std::unordered_map<std::string, IntrinsicKind> OVERFLOW_INTRINSIC_FUNCS = {
    {CHECKED_ADD_NAME, 68},    {CHECKED_SUB_NAME, 69},    {CHECKED_MUL_NAME, 70},    {CHECKED_DIV_NAME, 71},
    {CHECKED_MOD_NAME, 72},    {CHECKED_POW_NAME, 73},    {CHECKED_INC_NAME, 74},    {CHECKED_DEC_NAME, 75},
    {CHECKED_NEG_NAME, 76},    {THROWING_ADD_NAME, 77},   {THROWING_SUB_NAME, 78},   {THROWING_MUL_NAME, 79},
    {THROWING_DIV_NAME, 80},   {THROWING_MOD_NAME, 81},   {THROWING_POW_NAME, 82},   {THROWING_INC_NAME, 83},
    {THROWING_DEC_NAME, 84},   {THROWING_NEG_NAME, 85},   {SATURATING_ADD_NAME, 86}, {SATURATING_SUB_NAME, 87},
    {SATURATING_MUL_NAME, 88}, {SATURATING_DIV_NAME, 89}, {SATURATING_MOD_NAME, 90}, {SATURATING_POW_NAME, 91},
    {SATURATING_INC_NAME, 92}, {SATURATING_DEC_NAME, 93}, {SATURATING_NEG_NAME, 94}, {WRAPPING_ADD_NAME, 95},
    {WRAPPING_SUB_NAME, 96},   {WRAPPING_MUL_NAME, 97},   {WRAPPING_DIV_NAME, 98},   {WRAPPING_MOD_NAME, 99},
    {WRAPPING_POW_NAME, 100},  {WRAPPING_INC_NAME, 101},  {WRAPPING_DEC_NAME, 102},  {WRAPPING_NEG_NAME, 103},
};

// Its 87 rows run from 110 to 196 without a gap or a repeat, in the order in which the constants
// are defined. The number is thus 110 plus the row's place counted from 0: "getTypeName" is at
// place 16 and has 126. A row left out or entered twice shows up as a break in the sequence.
static const std::unordered_map<std::string, IntrinsicKind> REFLECTION_INTRINSIC_FUNCS = {
    {IS_INTERFACE_NAME, 110},
    {IS_CLASS_NAME, 111},
    {IS_PRIMITIVE_NAME, 112},
    {IS_STRUCT_NAME, 113},
    {IS_GENERIC_NAME, 114},
    {IS_TUPLE_NAME, 115},
    {IS_FUNCTION_NAME, 116},
    {IS_ENUM_NAME, 117},
    {IS_BOX_NAME, 118},
    {GET_OR_CREATE_TYPE_INFO_FOR_REFLECT_NAME, 119},
    {GET_TYPE_TEMPLATE_NAME, 120},
    {CHECK_METHOD_ACTUAL_ARGS_NAME, 121},
    {METHOD_ENTRY_POINT_IS_NULL_NAME, 122},
    {IS_REFLECT_UNSUPPORTED_TYPE_NAME, 123},
    {GET_TYPE_FOR_ANY_NAME, 124},
    {GET_TYPE_BY_MANGLED_NAME_NAME, 125},
    {GET_TYPE_NAME_NAME, 126},
    {GET_TYPE_BY_QUALIFIED_NAME_NAME, 127},
    {GET_TYPE_QUALIFIED_NAME_LENGTH_NAME, 128},
    {GET_TYPE_QUALIFIED_NAME_NAME, 129},
    {GET_NUM_OF_INTERFACE_NAME, 130},
    {GET_INTERFACE_NAME, 131},
    {IS_SUB_TYPE_NAME, 132},
    {GET_TYPE_INFO_MODIFIER_NAME, 133},
    {GET_TYPE_INFO_ANNOTATIONS_NAME, 134},
    {GET_OBJ_CLASS_NAME, 135},
    {GET_SUPER_TYPE_INFO_NAME, 136},
    {GET_TYPE_ARGS_NAME, 137},
    {GET_NUM_OF_INSTANCE_METHOD_INFOS_NAME, 138},
    {GET_INSTANCE_METHOD_INFO_NAME, 139},
    {GET_NUM_OF_STATIC_METHOD_INFOS_NAME, 140},
    {GET_STATIC_METHOD_INFO_NAME, 141},
    {GET_METHOD_NAME_NAME, 142},
    {GET_METHOD_RETURN_TYPE_NAME, 143},
    {GET_METHOD_MODIFIER_NAME, 144},
    {GET_METHOD_ANNOTATIONS_NAME, 145},
    {APPLY_QV_INSTANCE_METHOD_NAME, 146},
    {APPLY_QV_STATIC_METHOD_NAME, 147},
    {APPLY_QV_GENERIC_INSTANCE_METHOD_NAME, 148},
    {APPLY_QV_GENERIC_STATIC_METHOD_NAME, 149},
    {GET_NUM_OF_ACTUAL_PARAMETERS_NAME, 150},
    {GET_NUM_OF_GENERIC_PARAMETERS_NAME, 151},
    {GET_ACTUAL_PARAMETER_INFO_NAME, 152},
    {GET_GENERIC_PARAMETER_INFO_NAME, 153},
    {GET_NUM_OF_INSTANCE_FIELD_INFOS_NAME, 154},
    {GET_INSTANCE_FIELD_INFO_NAME, 155},
    {GET_NUM_OF_STATIC_FIELD_INFOS_NAME, 156},
    {GET_STATIC_FIELD_INFO_NAME, 157},
    {GET_STATIC_FIELD_NAME_NAME, 158},
    {GET_STATIC_FIELD_TYPE_NAME, 159},
    {GET_STATIC_FIELD_ANNOTATIONS_NAME, 160},
    {GET_INSTANCE_FIELD_NAME_NAME, 161},
    {GET_INSTANCE_FIELD_TYPE_NAME, 162},
    {GET_INSTANCE_FIELD_ANNOTATIONS_NAME, 163},
    {GET_INSTANCE_FIELD_MODIFIER_NAME, 164},
    {GET_STATIC_FIELD_MODIFIER_NAME, 165},
    {GET_INSTANCE_FIELD_VALUE_NAME, 166},
    {SET_INSTANCE_FIELD_VALUE_NAME, 167},
    {GET_STATIC_FIELD_VALUE_NAME, 168},
    {SET_STATIC_FIELD_VALUE_NAME, 169},
    {GET_FIELD_DECLARING_TYPE_NAME, 170},
    {GET_PARAMETER_INDEX_NAME, 171},
    {GET_PARAMETER_NAME_NAME, 172},
    {GET_PARAMETER_TYPE_NAME, 173},
    {GET_PARAMETER_ANNOTATIONS_NAME, 174},
    {GET_RELATED_PACKAGE_INFO_NAME, 175},
    {GET_PACKAGE_NAME_NAME, 176},
    {GET_PACKAGE_NUM_OF_TYPE_INFOS_NAME, 177},
    {GET_PACKAGE_TYPE_INFO_NAME, 178},
    {GET_PACKAGE_NUM_OF_GLOBAL_METHOD_INFOS_NAME, 179},
    {GET_PACKAGE_GLOBAL_METHOD_INFO_NAME, 180},
    {GET_PACKAGE_NUM_OF_GLOBAL_FIELD_INFOS_NAME, 181},
    {GET_PACKAGE_GLOBAL_FIELD_INFO_NAME, 182},
    {LOAD_PACKAGE_NAME, 183},
    {GET_PACKAGE_BY_QUALIFIED_NAME_NAME, 184},
    {GET_PACKAGE_VERSION_NAME, 185},
    {GET_SUB_PACKAGES_NAME, 186},
    {GET_NUM_OF_FIELD_TYPES_NAME, 187},
    {GET_FIELD_TYPES_NAME, 188},
    {NEW_AND_INIT_ENUM_TUPLE_OBJECT_NAME, 189},
    {GET_ASSOCIATED_VALUES_NAME, 190},
    {GET_NUM_OF_FUNCTION_SIGNATURE_TYPES_NAME, 191},
    {GET_FUNCTION_SIGNATURE_TYPES_NAME, 192},
    {GET_NUM_OF_ENUM_CONSTRUCTOR_INFOS_NAME, 193},
    {GET_ENUM_CONSTRUCTOR_INFO_NAME, 194},
    {GET_ENUM_CONSTRUCTOR_NAME_NAME, 195},
    {GET_ENUM_CONSTRUCTOR_INFO_FROM_ANY_NAME, 196},
};

// These four rows are repeated with the same numbers in RUNTIME_INTRINSIC_FUNCS, so such a name
// can be resolved through either map. Keep the two sets of rows equal, or the result would depend
// on which map is asked.
static const std::unordered_map<std::string, IntrinsicKind> INTEROP_INTRINSIC_FUNCS = {
    {CROSS_ACCESS_BARRIER_NAME, 225},
    {CREATE_EXPORT_HANDLE_NAME, 226},
    {GET_EXPORTED_REF_NAME, 227},
    {REMOVE_EXPORTED_REF_NAME, 228},
};

// A map with a single row, whose number 229 continues after the interop block ending at 228. The
// key is a literal that starts with a small g, and lookups compare case.
static const std::unordered_map<std::string, IntrinsicKind> JS_INTEROP_INTRINSIC_FUNCS = {
    {"getJSLambdaAddr", 229},
};

// Covers 203 to 224 in ascending order, 22 rows in all. Load, store, compareAndSwap and fetchAdd
// also have rows in the core map with the same numbers; the other 18 names are found just here.
static const std::unordered_map<std::string, IntrinsicKind> SYNC_INTRINSIC_FUNCS = {
    {LOAD_NAME, 203},
    {STORE_NAME, 204},
    {SWAP_NAME, 205},
    {COMPARE_AND_SWAP_NAME, 206},
    {FETCH_ADD_NAME, 207},
    {FETCH_SUB_NAME, 208},
    {FETCH_AND_NAME, 209},
    {FETCH_OR_NAME, 210},
    {FETCH_XOR_NAME, 211},
    {MUTEX_INIT_NAME, 212},
    {MUTEX_LOCK_NAME, 213},
    {MUTEX_TRY_LOCK_NAME, 214},
    {MUTEX_CHECK_STATUS_NAME, 215},
    {MUTEX_UNLOCK_NAME, 216},
    {WAIT_QUEUE_INIT_NAME, 217},
    {MONITOR_INIT_NAME, 218},
    {MONITOR_WAIT_NAME, 219},
    {MONITOR_NOTIFY_NAME, 220},
    {MONITOR_NOTIFY_ALL_NAME, 221},
    {MULTI_CONDITION_MONITOR_WAIT_NAME, 222},
    {MULTI_CONDITION_MONITOR_NOTIFY_NAME, 223},
    {MULTI_CONDITION_MONITOR_NOTIFY_ALL_NAME, 224},
};

// Three groups make up the 20 rows: 44 to 58 for the runtime texts, 225 to 228 repeated from the
// interop map, and a single 42 at the end. The numbers are therefore neither contiguous nor
// ascending, and a range test on the number cannot tell whether a name belongs to this map.
static const std::unordered_map<std::string, IntrinsicKind> RUNTIME_INTRINSIC_FUNCS = {
    {INVOKE_GC_NAME, 44},
    {SET_QV_GC_THRESHOLD_NAME, 45},
    {DUMP_QV_HEAP_DATA_NAME, 46},
    {GET_QV_GC_COUNT_NAME, 47},
    {GET_QV_GC_TIME_NAME, 48},
    {GET_QV_GC_FREED_SIZE_NAME, 49},
    {START_QV_CPU_PROFILING_NAME, 50},
    {STOP_QV_CPU_PROFILING_NAME, 51},
    {BLACK_BOX_NAME, 52},
    {GET_MAX_QV_HEAP_SIZE_NAME, 53},
    {GET_ALLOCATED_QV_HEAP_SIZE_NAME, 54},
    {GET_REAL_HEAP_SIZE_NAME, 55},
    {GET_THREAD_NUMBER_NAME, 56},
    {GET_BLOCKING_THREAD_NUMBER_NAME, 57},
    {GET_NATIVE_THREAD_NUMBER_NAME, 58},
    {CROSS_ACCESS_BARRIER_NAME, 225},
    {CREATE_EXPORT_HANDLE_NAME, 226},
    {GET_EXPORTED_REF_NAME, 227},
    {REMOVE_EXPORTED_REF_NAME, 228},
    {INTRINSIC_REF_EQ_FUNC_NAME, 42},
};

// The 16 rows fill 339 to 354, read from left to right and then down: "intrinsicTrunc" opens the
// second line with 343. The next number, 355, belongs to "bitCast" in the core map, so the block
// cannot grow upwards without a clash.
static const std::unordered_map<std::string, IntrinsicKind> MATH_INTRINSIC_FUNCS = {
    {INTRINSIC_ABS_NAME, 339},   {INTRINSIC_FABS_NAME, 340},  {INTRINSIC_FLOOR_NAME, 341}, {INTRINSIC_CEIL_NAME, 342},
    {INTRINSIC_TRUNC_NAME, 343}, {INTRINSIC_SIN_NAME, 344},   {INTRINSIC_COS_NAME, 345},   {INTRINSIC_EXP_NAME, 346},
    {INTRINSIC_EXP2_NAME, 347},  {INTRINSIC_LOG_NAME, 348},   {INTRINSIC_LOG2_NAME, 349},  {INTRINSIC_LOG10_NAME, 350},
    {INTRINSIC_SQRT_NAME, 351},  {INTRINSIC_ROUND_NAME, 352}, {INTRINSIC_POW_NAME, 353},   {INTRINSIC_POWI_NAME, 354},
};

} // namespace Quorvel::QHIR
