// zt-timeline: the interactive timeline-chart program.
int main() { return 0; }
