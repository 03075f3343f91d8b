// Points an import of this executable at a stand-in, so that a test sees or
// steers the program's own call of a system function.
#pragma once
#include <windows.h>

#include <string.h>

// The import address table slot through which this executable calls function of dll.
inline void** FindImportSlot(const char* dll, const char* function) {
    BYTE* base = (BYTE*)GetModuleHandleW(NULL);
    const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(base + ((IMAGE_DOS_HEADER*)base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return nullptr;
    for (const IMAGE_IMPORT_DESCRIPTOR* d = (const IMAGE_IMPORT_DESCRIPTOR*)(base + imports.VirtualAddress);
         d->Name != 0; ++d) {
        if (_stricmp((const char*)(base + d->Name), dll) != 0) continue;
        const IMAGE_THUNK_DATA* names = (const IMAGE_THUNK_DATA*)(
            base + (d->OriginalFirstThunk ? d->OriginalFirstThunk : d->FirstThunk));
        IMAGE_THUNK_DATA* slots = (IMAGE_THUNK_DATA*)(base + d->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const IMAGE_IMPORT_BY_NAME* byName =
                (const IMAGE_IMPORT_BY_NAME*)(base + names->u1.AddressOfData);
            if (strcmp((const char*)byName->Name, function) == 0) return (void**)&slots->u1.Function;
        }
    }
    return nullptr;
}

// Points an import slot elsewhere for its lifetime.
class ImportPatch {
public:
    ImportPatch(void** slot, void* replacement) : slot_(slot) {
        DWORD was;
        VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &was);
        original_ = *slot_;
        *slot_ = replacement;
        VirtualProtect(slot_, sizeof *slot_, was, &was);
    }
    ~ImportPatch() {
        DWORD was;
        VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &was);
        *slot_ = original_;
        VirtualProtect(slot_, sizeof *slot_, was, &was);
    }
    ImportPatch(const ImportPatch&) = delete;
    ImportPatch& operator=(const ImportPatch&) = delete;

private:
    void** slot_;
    void* original_;
};
