// The sensor check's choice of words: the tables it knows, the one chosen by
// --lang or the user's language, and the look-up of a key in it.
#include "messages.h"

const MessageTable *const MESSAGE_TABLES[] = {&JAPANESE_MESSAGES, &ENGLISH_MESSAGES};
const DWORD MESSAGE_TABLE_COUNT = ARRAYSIZE(MESSAGE_TABLES);

namespace {

const MessageTable *Chosen = &ENGLISH_MESSAGES;

} // namespace

const MessageTable *MessageTableNamed(LPCWSTR name)
{
    for (DWORD i = 0; i < MESSAGE_TABLE_COUNT; i++)
        if (lstrcmpiW(name, MESSAGE_TABLES[i]->Name) == 0)
            return MESSAGE_TABLES[i];
    return NULL;
}

const MessageTable *MessageTableFor(LANGID language)
{
    for (DWORD i = 0; i < MESSAGE_TABLE_COUNT; i++)
        if (PRIMARYLANGID(language) == MESSAGE_TABLES[i]->PrimaryLanguage)
            return MESSAGE_TABLES[i];
    return &ENGLISH_MESSAGES;
}

LPCWSTR FindMessage(const MessageTable *table, MessageKey key)
{
    for (DWORD i = 0; i < table->Count; i++)
        if (table->Messages[i].Key == key)
            return table->Messages[i].Text;
    return NULL;
}

void UseMessages(const MessageTable *table)
{
    Chosen = table;
}

LPCWSTR Say(MessageKey key)
{
    LPCWSTR text = FindMessage(Chosen, key);
    if (text == NULL)
        text = FindMessage(&ENGLISH_MESSAGES, key);
    return text != NULL ? text : L"";
}
