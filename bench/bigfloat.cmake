wxl_add_bench(bigfloat)
