// CResourceManager: the skin's resource list ("res.xml") and the language texts.
//
// res.xml:  <Res>
//             <Image name="logo" path="common/logo.png"/>
//             <Xml name="XML_MAIN" path="main.xml"/>
//             <Text id="hello" value="Hello"/>          (texts that need no language file)
//           </Res>
// A language file: <Language><Text id="message_text_5" value="..."/>...</Language>
// (paths relative to the resource folder). Texts of the current language file replace those of
// res.xml with the same id.
#pragma once

#include <map>
#include <string>

#include "platform/dui/CDuiString.h"
#include "platform/dui/UIBase.h"

// Lets a program answer text queries before the loaded language texts.
class IQueryControlText {
public:
    virtual ~IQueryControlText() = default;
    // The text for an id, or null/"" to let the loaded texts answer.
    virtual LPCTSTR QueryControlText(LPCTSTR lpstrId, LPCTSTR lpstrType) = 0;
};

// UI thread only. Text pointers it returns stay valid until the next LoadLanguage,
// LoadResource or Release.
class CResourceManager {
public:
    static CResourceManager* GetInstance();
    // Frees everything loaded (the instance stays usable).
    void Release();

    // Loads res.xml (a name relative to the resource folder, or inline XML). False when it
    // cannot be read or parsed; what was loaded before stays.
    bool LoadResource(LPCTSTR pstrXml, LPCTSTR type = nullptr);
    // Loads a language file (relative to the resource folder). False when it cannot be read;
    // the texts loaded before stay.
    bool LoadLanguage(LPCTSTR pstrXml);
    void SetLanguage(LPCTSTR pstrLanguage);
    LPCTSTR GetLanguage() const { return m_sLauguage.GetData(); }
    void SetTextQueryInterface(IQueryControlText* pInterface);
    // The text of an id in the current language; null when unknown.
    LPCTSTR GetText(LPCTSTR lpstrId, LPCTSTR lpstrType = nullptr);
    // Repaints every window so controls with resource text show the current language.
    void ReloadText();

    LPCTSTR GetImagePath(LPCTSTR lpstrId) const;
    LPCTSTR GetXmlPath(LPCTSTR lpstrId) const;

private:
    CResourceManager() = default;
    std::map<std::wstring, std::wstring> m_images;
    std::map<std::wstring, std::wstring> m_xmls;
    std::map<std::wstring, std::wstring> m_resTexts;
    std::map<std::wstring, std::wstring> m_langTexts;
    CDuiString m_sLauguage;
    IQueryControlText* m_pQuerypInterface = nullptr;
    std::wstring m_queryResult;
};
