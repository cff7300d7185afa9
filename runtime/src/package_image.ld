/* Package image: the metadata sections of a package library, kept together after .data in
   header order, and the __QV* symbols that the 40 header words take (package_header.cc).

   Every start symbol is absolute: the section's link-time address, which the runtime adds to
   the module's load bias; 0 for a section the library has nothing for (its size is 0 too).
   Absolute symbols let the 32-bit header words be filled at link time in a 64-bit shared
   object, with no dynamic relocation. Needs lld (qv_package_image links with it). */
SECTIONS
{
  .qvmetadata.rw.header : { KEEP(*(.qvmetadata.rw.header)) }
  .qvmetadata.sdk.version : { KEEP(*(.qvmetadata.sdk.version)) }
  .qvmetadata.methodinfo : { KEEP(*(.qvmetadata.methodinfo)) }
  .qvmetadata.globalInitFunc : { KEEP(*(.qvmetadata.globalInitFunc)) }
  .qvmetadata.stringpooldict : { KEEP(*(.qvmetadata.stringpooldict)) }
  .qvmetadata.stringpool : { KEEP(*(.qvmetadata.stringpool)) }
  .qvmetadata.stackmap : { KEEP(*(.qvmetadata.stackmap)) }
  .qvmetadata.gctib : { KEEP(*(.qvmetadata.gctib)) }
  .qvmetadata.gcroots : { KEEP(*(.qvmetadata.gcroots)) }
  .qvmetadata.typetemplate : { KEEP(*(.qvmetadata.typetemplate)) }
  .qvmetadata.typeinfo : { KEEP(*(.qvmetadata.typeinfo)) }
  .qvmetadata.type.fields : { KEEP(*(.qvmetadata.type.fields)) }
  .qvmetadata.mtable : { KEEP(*(.qvmetadata.mtable)) }
  .qvmetadata.innerty.eds : { KEEP(*(.qvmetadata.innerty.eds)) }
  .qvmetadata.outerty.eds : { KEEP(*(.qvmetadata.outerty.eds)) }
  .qvmetadata.static.generic.ti : { KEEP(*(.qvmetadata.static.generic.ti)) }
  .qvmetadata.gcflags : { KEEP(*(.qvmetadata.gcflags)) }
  .qvmetadata.reflect.pkginfo : { KEEP(*(.qvmetadata.reflect.pkginfo)) }
  .qvmetadata.reflect.gv : { KEEP(*(.qvmetadata.reflect.gv)) }
  .qvmetadata.reflect.generic.ti : { KEEP(*(.qvmetadata.reflect.generic.ti)) }
  .qvmetadata.type.ext : { KEEP(*(.qvmetadata.type.ext)) }
}
INSERT AFTER .data;

HIDDEN(__QVMetadataStart = ADDR(.qvmetadata.rw.header));
HIDDEN(__QVMetaDataSize = ABSOLUTE(ADDR(.qvmetadata.type.ext) + SIZEOF(.qvmetadata.type.ext)
                                   - ADDR(.qvmetadata.rw.header)));
HIDDEN(__QVSDKVersion = SIZEOF(.qvmetadata.sdk.version) ? ABSOLUTE(ADDR(.qvmetadata.sdk.version)) : 0);
HIDDEN(__QVMethodInfo = SIZEOF(.qvmetadata.methodinfo) ? ABSOLUTE(ADDR(.qvmetadata.methodinfo)) : 0);
HIDDEN(__QVMethodInfoSize = ABSOLUTE(SIZEOF(.qvmetadata.methodinfo)));
HIDDEN(__QVGlobalInitFunc = SIZEOF(.qvmetadata.globalInitFunc) ? ABSOLUTE(ADDR(.qvmetadata.globalInitFunc)) : 0);
HIDDEN(__QVGlobalInitFuncSize = ABSOLUTE(SIZEOF(.qvmetadata.globalInitFunc)));
HIDDEN(__QVStringPoolDict = SIZEOF(.qvmetadata.stringpooldict) ? ABSOLUTE(ADDR(.qvmetadata.stringpooldict)) : 0);
HIDDEN(__QVStringPoolDictSize = ABSOLUTE(SIZEOF(.qvmetadata.stringpooldict)));
HIDDEN(__QVStringPool = SIZEOF(.qvmetadata.stringpool) ? ABSOLUTE(ADDR(.qvmetadata.stringpool)) : 0);
HIDDEN(__QVStringPoolSize = ABSOLUTE(SIZEOF(.qvmetadata.stringpool)));
HIDDEN(__QVStackMap = SIZEOF(.qvmetadata.stackmap) ? ABSOLUTE(ADDR(.qvmetadata.stackmap)) : 0);
HIDDEN(__QVStackMapSize = ABSOLUTE(SIZEOF(.qvmetadata.stackmap)));
HIDDEN(__QVGCTib = SIZEOF(.qvmetadata.gctib) ? ABSOLUTE(ADDR(.qvmetadata.gctib)) : 0);
HIDDEN(__QVGCTibSize = ABSOLUTE(SIZEOF(.qvmetadata.gctib)));
HIDDEN(__QVGCRoots = SIZEOF(.qvmetadata.gcroots) ? ABSOLUTE(ADDR(.qvmetadata.gcroots)) : 0);
HIDDEN(__QVGCRootsSize = ABSOLUTE(SIZEOF(.qvmetadata.gcroots)));
HIDDEN(__QVTypeTemplate = SIZEOF(.qvmetadata.typetemplate) ? ABSOLUTE(ADDR(.qvmetadata.typetemplate)) : 0);
HIDDEN(__QVTypeTemplateSize = ABSOLUTE(SIZEOF(.qvmetadata.typetemplate)));
HIDDEN(__QVTypeInfo = SIZEOF(.qvmetadata.typeinfo) ? ABSOLUTE(ADDR(.qvmetadata.typeinfo)) : 0);
HIDDEN(__QVTypeInfoSize = ABSOLUTE(SIZEOF(.qvmetadata.typeinfo)));
HIDDEN(__QVTypeFields = SIZEOF(.qvmetadata.type.fields) ? ABSOLUTE(ADDR(.qvmetadata.type.fields)) : 0);
HIDDEN(__QVTypeFieldsSize = ABSOLUTE(SIZEOF(.qvmetadata.type.fields)));
HIDDEN(__QVMTable = SIZEOF(.qvmetadata.mtable) ? ABSOLUTE(ADDR(.qvmetadata.mtable)) : 0);
HIDDEN(__QVMTableSize = ABSOLUTE(SIZEOF(.qvmetadata.mtable)));
HIDDEN(__QVInnerTypeExtensions = SIZEOF(.qvmetadata.innerty.eds) ? ABSOLUTE(ADDR(.qvmetadata.innerty.eds)) : 0);
HIDDEN(__QVInnerTypeExtensionsSize = ABSOLUTE(SIZEOF(.qvmetadata.innerty.eds)));
HIDDEN(__QVOuterTypeExtensions = SIZEOF(.qvmetadata.outerty.eds) ? ABSOLUTE(ADDR(.qvmetadata.outerty.eds)) : 0);
HIDDEN(__QVOuterTypeExtensionsSize = ABSOLUTE(SIZEOF(.qvmetadata.outerty.eds)));
HIDDEN(__QVStaticGITable = SIZEOF(.qvmetadata.static.generic.ti) ? ABSOLUTE(ADDR(.qvmetadata.static.generic.ti)) : 0);
HIDDEN(__QVStaticGITableSize = ABSOLUTE(SIZEOF(.qvmetadata.static.generic.ti)));
HIDDEN(__QVGCFlags = SIZEOF(.qvmetadata.gcflags) ? ABSOLUTE(ADDR(.qvmetadata.gcflags)) : 0);
HIDDEN(__QVGCFlagsSize = ABSOLUTE(SIZEOF(.qvmetadata.gcflags)));
HIDDEN(__QVReflectPkgInfo = SIZEOF(.qvmetadata.reflect.pkginfo) ? ABSOLUTE(ADDR(.qvmetadata.reflect.pkginfo)) : 0);
HIDDEN(__QVGCReflectPkgInfoSize = ABSOLUTE(SIZEOF(.qvmetadata.reflect.pkginfo)));
HIDDEN(__QVReflectGV = SIZEOF(.qvmetadata.reflect.gv) ? ABSOLUTE(ADDR(.qvmetadata.reflect.gv)) : 0);
HIDDEN(__QVReflectGVSize = ABSOLUTE(SIZEOF(.qvmetadata.reflect.gv)));
HIDDEN(__QVReflectGI = SIZEOF(.qvmetadata.reflect.generic.ti) ? ABSOLUTE(ADDR(.qvmetadata.reflect.generic.ti)) : 0);
HIDDEN(__QVReflectGISize = ABSOLUTE(SIZEOF(.qvmetadata.reflect.generic.ti)));
HIDDEN(__QVTypeExt = SIZEOF(.qvmetadata.type.ext) ? ABSOLUTE(ADDR(.qvmetadata.type.ext)) : 0);
HIDDEN(__QVTypeExtSize = ABSOLUTE(SIZEOF(.qvmetadata.type.ext)));
