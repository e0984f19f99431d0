#include "demo_picture.h"

/* The picture arrives with the paint library; until then the demo shows its two white
 * clears only. */
void Demo_Show_Picture(void)
{
}
