wxl_add_bench(time)
