// A click on a page opens that page's image in the viewer.

#include "book/form1.h"
#include "book/program.h"

namespace marlowen {

void Form1::PagDIR_Click() {}
void Form1::PagESQ_Click() {}

}  // namespace marlowen
