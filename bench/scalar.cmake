wxl_add_bench(scalar)
