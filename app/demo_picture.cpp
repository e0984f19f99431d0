#include "demo_picture.h"

/* The picture arrives with the paint library's text; until then the demo shows its two
 * white clears only. */
void Demo_Show_Picture(void)
{
}

void Demo_Draw_Picture(void)
{
}
