// The status list of a delivery (engine/StatusList.h).
#include "pipeline/StatusList.h"

#include <cstring>

// Each row lists the parts of one combined code in list order, and the all-zero row stops the
// search in PutExpanded. For example, KW_STATUS_EOP_MULTI_FEED adds the end-of-page code and then
// the multi-feed code.
const MultipleErrorRow MultipleErrorTable[] = {
    {KW_STATUS_EOP_MULTI_FEED, 2, {-QUIB_END_OF_PAGE, -QUIB_MULTI_FEED}},
    {KW_STATUS_EOP_BLANK_PAGE, 2, {-QUIB_END_OF_PAGE, KW_STATUS_BLANK_PAGE}},
    {0, 0, {}},
};

namespace {

constexpr int kListEntries = 6;

class ListFiller {
public:
    explicit ListFiller(STATUSLIST_VER200* pList) : m_list(pList) {}

    void Put(int32_t code)
    {
        // Codes beyond the sixth are dropped without notice. When the status and message already
        // fill the list, the end-of-file and end-of-page codes added last are the ones lost.
        if (m_used < kListEntries)
            m_list->Status[m_used++] = code;
    }

    // A single code, or the codes a combined code stands for; an unknown
    // combined code adds nothing.
    void PutExpanded(int32_t code)
    {
        if (code == 0)
            return;
        // A code at or above this minimum, including any positive code, goes in as it is. Only
        // codes below it are looked up in the table.
        if (code >= KW_STATUS_SINGLE_CODE_MIN) {
            Put(code);
            return;
        }
        for (const MultipleErrorRow* row = MultipleErrorTable; row->lCode != 0; ++row) {
            if (row->lCode == code) {
                for (int32_t i = 0; i < row->lCount && i < kListEntries; ++i)
                    Put(row->lCodes[i]);
                return;
            }
        }
    }

private:
    STATUSLIST_VER200* m_list;
    int m_used = 0;
};

}  // namespace

void AnalyzeStatusToList(int32_t lStatus, int32_t lMessage, bool blEOP, bool blEOF,
                         STATUSLIST_VER200* pList)
{
    // Zeroing first leaves every entry that is not filled at 0.
    std::memset(pList, 0, sizeof *pList);
    pList->Version = KW_RECORD_VERSION;
    pList->Size = sizeof *pList;
    ListFiller filler(pList);
    filler.PutExpanded(lStatus);
    filler.PutExpanded(lMessage);
    if (blEOF)
        filler.Put(KW_STATUS_END_OF_FILE);
    if (blEOP)
        filler.Put(-QUIB_END_OF_PAGE);
}
