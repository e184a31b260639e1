// Prints the software tone tables the backend applies to colour pages with
// the default option values (brightness 0, contrast 0, identity vectors):
// three lines, red, green and blue, of 256 values each. The front-end tests
// map the virtual scanner's colours through them.
#include "ToneTables.h"

#include <cstdio>
#include <memory>

int main()
{
    g_bNewKwApi = 1;
    auto s = std::make_unique<Kwellan_Scanner>();
    s->c_mode = KW_TRUECOLOR;
    s->val[OPT_BRIGHTNESS].w = 0;
    s->val[OPT_CONTRAST].w = 0;
    for (auto &vector : s->gamma_table)
        for (int i = 0; i < 256; ++i)
            vector[i] = i;
    uint8_t identity[4][256];
    BuildJobToneTables(s.get(), identity);
    for (int k = 1; k <= 3; ++k)
        for (int i = 0; i < 256; ++i)
            std::printf("%d%c", s->GammaTable_bak[k][i], i == 255 ? '\n' : ' ');
    return 0;
}
