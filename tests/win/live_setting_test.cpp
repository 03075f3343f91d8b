// The answer label's live setting, as a screen reader's side reads it back.
// Wine's annotation service refuses every property (E_NOTIMPL), so nothing
// could read it there: an annotation store of the test's own stands in for
// the system's, registered as its class before the window is made, keeping
// what the program sets by window, object, child and property as the
// system's keeps it. The reader asks it by the label it finds in the window.
#include <windows.h>
#include <ole2.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "oracle/roll.h"
#include "win/win_fixture.h"

namespace {

// UI Automation's LiveSetting property and its values, as documented
// ({C12BCD8E-2A8E-4950-8AE7-3625111D58EB}; Off 0, Polite 1, Assertive 2).
const GUID LIVE_SETTING = {0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
const LONG POLITE = 1;
// The system's annotation service, whose class the store stands in for.
const CLSID ACC_PROP_SERVICES = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};

using Key = std::tuple<HWND, DWORD, DWORD, GUID>;
struct KeyLess {
    bool operator()(const Key& a, const Key& b) const {
        if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a) < std::get<0>(b);
        if (std::get<1>(a) != std::get<1>(b)) return std::get<1>(a) < std::get<1>(b);
        if (std::get<2>(a) != std::get<2>(b)) return std::get<2>(a) < std::get<2>(b);
        return memcmp(&std::get<3>(a), &std::get<3>(b), sizeof(GUID)) < 0;
    }
};

// Keeps what SetHwndProp and SetHwndPropStr are given; every other way of
// annotating is refused, as Wine refuses them all.
class AnnotationStore : public IAccPropServices, public IClassFactory {
public:
    std::map<Key, VARIANT, KeyLess> props;
    int refused = 0;

    ~AnnotationStore() {
        for (auto& p : props) VariantClear(&p.second);
    }

    // The value a reader gets for the property of (window, object, child),
    // VT_EMPTY where none was set.
    VARIANT Read(HWND window, DWORD object, DWORD child, const GUID& prop) const {
        VARIANT v;
        VariantInit(&v);
        auto it = props.find(Key{window, object, child, prop});
        if (it != props.end()) VariantCopy(&v, const_cast<VARIANT*>(&it->second));
        return v;
    }

    // IUnknown, for both interfaces; the store lives as long as the test.
    HRESULT WINAPI QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IAccPropServices) {
            *out = static_cast<IAccPropServices*>(this);
        } else if (iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    ULONG WINAPI AddRef() override { return 2; }
    ULONG WINAPI Release() override { return 1; }

    // IClassFactory
    HRESULT WINAPI CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        return QueryInterface(iid, out);
    }
    HRESULT WINAPI LockServer(BOOL) override { return S_OK; }

    // IAccPropServices
    HRESULT WINAPI SetHwndProp(HWND hwnd, DWORD idObject, DWORD idChild, MSAAPROPID idProp,
                               VARIANT var) override {
        VARIANT& kept = props[Key{hwnd, idObject, idChild, idProp}];
        VariantInit(&kept);
        return VariantCopy(&kept, &var);
    }
    HRESULT WINAPI SetHwndPropStr(HWND hwnd, DWORD idObject, DWORD idChild, MSAAPROPID idProp,
                                  LPCWSTR str) override {
        VARIANT v;
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(str);
        const HRESULT hr = SetHwndProp(hwnd, idObject, idChild, idProp, v);
        VariantClear(&v);
        return hr;
    }
    HRESULT WINAPI ClearHwndProps(HWND hwnd, DWORD idObject, DWORD idChild, const MSAAPROPID* paProps,
                                  int cProps) override {
        for (int i = 0; i < cProps; ++i) props.erase(Key{hwnd, idObject, idChild, paProps[i]});
        return S_OK;
    }
    HRESULT WINAPI SetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT) override { return Refuse(); }
    HRESULT WINAPI SetPropServer(const BYTE*, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                 AnnoScope) override {
        return Refuse();
    }
    HRESULT WINAPI ClearProps(const BYTE*, DWORD, const MSAAPROPID*, int) override { return Refuse(); }
    HRESULT WINAPI SetHwndPropServer(HWND, DWORD, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                     AnnoScope) override {
        return Refuse();
    }
    HRESULT WINAPI ComposeHwndIdentityString(HWND, DWORD, DWORD, BYTE**, DWORD*) override {
        return Refuse();
    }
    HRESULT WINAPI DecomposeHwndIdentityString(const BYTE*, DWORD, HWND*, DWORD*, DWORD*) override {
        return Refuse();
    }
    HRESULT WINAPI SetHmenuProp(HMENU, DWORD, MSAAPROPID, VARIANT) override { return Refuse(); }
    HRESULT WINAPI SetHmenuPropStr(HMENU, DWORD, MSAAPROPID, LPCWSTR) override { return Refuse(); }
    HRESULT WINAPI SetHmenuPropServer(HMENU, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                      AnnoScope) override {
        return Refuse();
    }
    HRESULT WINAPI ClearHmenuProps(HMENU, DWORD, const MSAAPROPID*, int) override { return Refuse(); }
    HRESULT WINAPI ComposeHmenuIdentityString(HMENU, DWORD, BYTE**, DWORD*) override {
        return Refuse();
    }
    HRESULT WINAPI DecomposeHmenuIdentityString(const BYTE*, DWORD, HMENU*, DWORD*) override {
        return Refuse();
    }

private:
    HRESULT Refuse() {
        ++refused;
        return E_NOTIMPL;
    }
};

class LiveSetting : public MainWindowTest {
protected:
    AnnotationStore store;
    DWORD cookie = 0;
    bool com = false;

    // The store takes the service's class for this thread before the window,
    // and with it the answer label, is made.
    void SetUp() override {
        com = SUCCEEDED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED));
        ASSERT_TRUE(com);
        ASSERT_EQ(S_OK, CoRegisterClassObject(ACC_PROP_SERVICES, static_cast<IClassFactory*>(&store),
                                              CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie));
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        if (cookie) CoRevokeClassObject(cookie);
        if (com) CoUninitialize();
    }
};

}  // namespace

// The label a reader finds under the main window says polite: a 32-bit
// integer 1 for LiveSetting on its client object itself, and nothing else
// set on it or anything else.
TEST_F(LiveSetting, TheAnswerLabelReadsPolite) {
    const HWND label = GetDlgItem(mainWindow, IDC_ANSWER);
    ASSERT_NE(nullptr, label);
    VARIANT v = store.Read(label, (DWORD)OBJID_CLIENT, (DWORD)CHILDID_SELF, LIVE_SETTING);
    ASSERT_EQ(VT_I4, v.vt) << "the answer label's live setting as a reader gets it (VT_EMPTY: none set)";
    EXPECT_EQ(POLITE, v.lVal) << "the answer label's live setting: 0 off, 1 polite, 2 assertive";
    EXPECT_EQ(1u, store.props.size()) << "properties set in all";
    EXPECT_EQ(0, store.refused) << "annotations made some other way";
    // Polite through rolls and resizes too: nothing sets it again otherwise.
    ShowAndActivate();
    SendMessageW(GetDlgItem(mainWindow, IDC_ROLL), BM_CLICK, 0, 0);
    ASSERT_TRUE(PumpUntil([] { return oracleState.rolling == 0 && oracleState.hasResult; }, 5000));
    ResizeClient(700, 900);
    v = store.Read(label, (DWORD)OBJID_CLIENT, (DWORD)CHILDID_SELF, LIVE_SETTING);
    EXPECT_EQ(VT_I4, v.vt);
    EXPECT_EQ(POLITE, v.lVal) << "after a roll and a resize";
    EXPECT_EQ(1u, store.props.size());
}
